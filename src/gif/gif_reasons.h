// SPDX-License-Identifier: MIT
// Every text the decoder reports, in one place: the reasons it leaves in
// gif_outcome.reason (the GIF rule a file broke, or what could not be done,
// in a few lower-case words, one of them a format the decoder fills in) and
// the message it hands to on_error. Users
// and tests compare against these rather than retyping the words; the
// driver prints them as they are, so their bytes are part of the program's
// output.
#pragma once

// The file cannot be opened for reading (GIF_OPEN_FAILED).
inline constexpr char GIF_REASON_CANNOT_BE_OPENED[] = "cannot be opened";
// Its first read failed (GIF_NOT_GIF; the errno is in system_error).
inline constexpr char GIF_REASON_CANNOT_BE_READ[] = "cannot be read";
// GIF_NOT_GIF: no first byte, or one other than 'G'.
inline constexpr char GIF_REASON_EMPTY[] = "not a GIF file (it is empty)";
inline constexpr char GIF_REASON_NOT_GIF[] = "not a GIF file (its first byte is not 'G')";
// GIF_BAD_FORMAT before any image.
inline constexpr char GIF_REASON_SCREEN_CUT[] = "the file ends inside its logical screen descriptor";
// An aspect byte that means pixels other than square: a format for the
// ratio it gives, width to height, in decimal (%s), and the byte (%d). The
// decoder fills it in, so this reason is the one that is not a constant.
inline constexpr char GIF_REASON_ASPECT_RATIO_FORMAT[] =
    "a pixel aspect ratio of %s (byte %d), not square (only square pixels are drawn)";
// GIF_BAD_FORMAT where a block begins.
inline constexpr char GIF_REASON_NO_BLOCK[] = "a byte that begins no GIF block";
// The image data cannot be read: each comes with a call of on_error.
inline constexpr char GIF_REASON_NO_DATA[] = "the file ends before the image data";
inline constexpr char GIF_REASON_MIN_CODE_SIZE[] = "an LZW minimum code size outside 1..11";
inline constexpr char GIF_REASON_DATA_TERMINATOR[] = "the image data ends at a terminator before its end code";
inline constexpr char GIF_REASON_DATA_CUT[] = "the file ends inside the image data";
inline constexpr char GIF_REASON_CODE_AT_TABLE_START[] = "an LZW code other than a root where the code table starts";
inline constexpr char GIF_REASON_CODE_NOT_IN_TABLE[] = "an LZW code that is not yet in the code table";
// With a minimum code size of 9 to 11: a root that no colour table can hold.
inline constexpr char GIF_REASON_ROOT_NOT_PIXEL[] = "an LZW root above 255, which is no colour index";

// The one message on_error is given.
inline constexpr char GIF_DATA_ERROR_MESSAGE[] = "Error reading data";

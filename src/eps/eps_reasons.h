// SPDX-License-Identifier: MIT
// The writer's words: its console messages and the reasons it gives the
// stop handler in eps_failure. Kept in one place, so that a test compares
// against the constant rather than a copy of the text. Messages are printf
// formats; %s is the output name.
#pragma once

inline constexpr char EPS_MESSAGE_WRITING[] = "Writing %s %s preview - basic image size: %u x %u\n";
inline constexpr char EPS_MESSAGE_WITH[] = "with";
inline constexpr char EPS_MESSAGE_WITHOUT[] = "without";
inline constexpr char EPS_MESSAGE_CREATING_FAILED[] = "Error creating %s\n";
inline constexpr char EPS_MESSAGE_WRITING_FAILED[] = "Error writing %s\n";
inline constexpr char EPS_MESSAGE_NO_MEMORY[] = "Error allocating memory\n";

inline constexpr char EPS_REASON_ZERO_WIDE[] = "the image is 0 pixels wide";
inline constexpr char EPS_REASON_ZERO_HIGH[] = "the image is 0 pixels high";
// With the image's width and height.
inline constexpr char EPS_REASON_NO_MEMORY_FOR[] = "not enough memory for its %u x %u pixels";
// A write, seek or close failed without an errno to name why.
inline constexpr char EPS_REASON_WRITE_FAILED[] = "a write failed";
inline constexpr char EPS_REASON_TOO_LARGE_FOR_PREVIEW[] =
    "with the preview the file would pass the 4 GiB that its DOS EPS header can describe; "
    "/P writes it without the preview";
inline constexpr char EPS_REASON_TOO_LARGE_FOR_PDF[] =
    "the PDF would pass the 10-digit offsets of its cross-reference table";

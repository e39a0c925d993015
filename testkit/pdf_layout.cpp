// SPDX-License-Identifier: MIT
// PDF files taken apart from their bytes: objects in file order, the
// cross-reference table against them, the trailer.
#include "testkit/pdf_layout.h"

#include <cstdlib>
#include <map>
#include <string_view>

namespace testkit {

namespace {

// The unsigned number at text[at], or -1.
long long number_at(const std::string& text, size_t at) {
    // The digit test comes first because strtoll would also accept leading blanks and a sign.
    // Parsing stops at the first byte that is no digit, so "12 0 obj" gives 12.
    if (at >= text.size() || text[at] < '0' || text[at] > '9') return -1;
    return std::strtoll(text.c_str() + at, nullptr, 10);
}

// Partner of number_at: where the number it read ends. Without a digit at that place, or past the
// end of text, it returns the position it was given.
size_t digits_end(const std::string& text, size_t at) {
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at;
}

// The dictionary "<< ... >>" that starts at or after from, nested ones
// within it; empty when it is not closed.
std::string dictionary_at(const std::string& bytes, size_t from) {
    const size_t start = bytes.find("<<", from);
    if (start == std::string::npos) return {};
    int depth = 0;
    // Both bytes of a delimiter are consumed, hence the extra ++i; otherwise ">>>" would count as
    // two closings. For "<< /A << /B 1 >> >>" depth runs 1, 2, 1, 0, and the copy ends after the
    // outer ">>".
    for (size_t i = start; i + 1 < bytes.size(); ++i) {
        if (bytes.compare(i, 2, "<<") == 0) {
            ++depth;
            ++i;
        } else if (bytes.compare(i, 2, ">>") == 0) {
            ++i;
            if (--depth == 0) return bytes.substr(start, i + 1 - start);
        }
    }
    return {};
}

// The number after key in a dictionary, or -1.
long long entry_number(const std::string& dictionary, const std::string& key) {
    // The space after the key keeps "/Width" from matching a longer name that starts the same way.
    // The first match counts, and for a reference such as "5 0 R" the result is 5, the object's
    // number.
    const size_t at = dictionary.find(key + " ");
    return at == std::string::npos ? -1 : number_at(dictionary, at + key.size() + 1);
}

// These markers start with the newline that ends the line before, so a dictionary or stream must
// be followed by exactly one LF. A CR anywhere in them makes the object a problem.
constexpr char STREAM_OPENING[] = "\nstream\n";
constexpr char STREAM_CLOSING[] = "\nendstream\nendobj\n";
constexpr char OBJECT_CLOSING[] = "\nendobj\n";

// One object as it lies in the file.
struct ObjectRead {
    // Taken from the object's own header. The generation is not kept, because read_object accepts
    // only 0.
    uint32_t number = 0;
    size_t offset = 0, end = 0;  // from its "N 0 obj" to after its "endobj"
    std::string body;            // its dictionary, or the whole of another object
    bool has_stream = false;
    size_t stream_start = 0, stream_length = 0;
    bool open = false;  // its stream begins where the file ends
};

// The length without the terminating null, which sizeof on these arrays would include.
size_t text_size(const char* text) { return std::char_traits<char>::length(text); }

// The object at offset, or a problem.
std::string read_object(const std::string& bytes, size_t offset, ObjectRead& object) {
    object = ObjectRead{};
    object.offset = offset;
    const long long number = number_at(bytes, offset);
    // offset must not lie past the end of bytes, since std::string::compare throws there. For "12
    // 0 obj\n" at offset 100, after_number is 102 and the body starts 7 bytes on, at 109.
    const size_t after_number = digits_end(bytes, offset);
    if (number < 0 || bytes.compare(after_number, 7, " 0 obj\n") != 0)
        return "no object at offset " + std::to_string(offset);
    object.number = static_cast<uint32_t>(number);
    const size_t body = after_number + 7;
    const std::string where = "object " + std::to_string(number);
    // Whatever is not a dictionary, such as a number, a name or an array, has no length to go by,
    // so it runs to the first endobj line.
    if (bytes.compare(body, 2, "<<") != 0) {
        const size_t end = bytes.find(OBJECT_CLOSING, body);
        if (end == std::string::npos) return where + " has no endobj";
        object.body = bytes.substr(body, end - body);
        // If this object's own endobj is missing, the search above finds the next object's
        // instead. The header swallowed on the way gives that away.
        if (object.body.find(" obj\n") != std::string::npos) return where + " runs into another";
        object.end = end + text_size(OBJECT_CLOSING);
        return {};
    }
    object.body = dictionary_at(bytes, body);
    if (object.body.empty()) return where + ": its dictionary is not closed";
    const size_t after = body + object.body.size();
    if (bytes.compare(after, text_size(OBJECT_CLOSING), OBJECT_CLOSING) == 0) {
        object.end = after + text_size(OBJECT_CLOSING);
        return {};
    }
    if (bytes.compare(after, text_size(STREAM_OPENING), STREAM_OPENING) != 0)
        return where + ": neither endobj nor a stream after its dictionary";
    object.has_stream = true;
    object.stream_start = after + text_size(STREAM_OPENING);
    // A file cut off right after "stream" is not a problem at this level: the object is marked
    // open and each caller decides. This must come before /Length is looked up, as the object
    // holding the length would lie after the stream and so cannot exist yet.
    if (object.stream_start == bytes.size()) {
        object.open = true;
        object.end = bytes.size();
        return {};
    }
    // The length: a number, or the object it names.
    const size_t key = object.body.find("/Length ");
    long long length = key == std::string::npos ? -1 : number_at(object.body, key + 8);
    // In "/Length 7 0 R" the 7 just read is an object number, not a length, and the real value is
    // the body of object 7.
    if (length >= 0 && object.body.compare(digits_end(object.body, key + 8), 4, " 0 R") == 0) {
        // The leading newline keeps object 7 from being found inside "17 0 obj". Searching from
        // the back avoids taking equal bytes inside an earlier stream for the object's header.
        const std::string target = "\n" + std::to_string(length) + " 0 obj\n";
        const size_t found = bytes.rfind(target);  // after the stream it measures
        length = found == std::string::npos ? -1 : number_at(bytes, found + target.size());
    }
    if (length < 0) return where + ": no /Length";
    object.stream_length = static_cast<size_t>(length);
    const size_t stream_end = object.stream_start + object.stream_length;
    // The bounds test has to come first, because compare throws for a position past the end. Since
    // the stream is skipped by its length, an "endstream" among its data does no harm, and a wrong
    // length shows up here.
    if (stream_end > bytes.size() || bytes.compare(stream_end, text_size(STREAM_CLOSING), STREAM_CLOSING) != 0)
        return where + ": its /Length does not end at endstream";
    object.end = stream_end + text_size(STREAM_CLOSING);
    return {};
}

// After the header line and the comment line of bytes past 127; 0 when
// the file does not begin so.
size_t after_header(const std::string& bytes) {
    // Nine bytes are needed: "%PDF-1.", one character of minor version and the newline at index 8.
    // As the second line ends at index 10 or later, a good result is at least 11 and 0 is free to
    // mean failure.
    if (!bytes.starts_with("%PDF-1.") || bytes.size() < 9 || bytes[8] != '\n') return 0;
    if (bytes.size() < 10 || bytes[9] != '%') return 0;
    const size_t end = bytes.find('\n', 9);
    return end == std::string::npos ? 0 : end + 1;
}

// Lower-case digits give -1 on purpose, which read_colour_space reports as a problem.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "/DeviceGray", or "[/Indexed /DeviceRGB 15 <...>]"; a problem, or "".
std::string read_colour_space(PdfLayout& layout, const std::string& space) {
    layout.colour_space = space;
    constexpr std::string_view INDEXED = "[/Indexed ";
    if (!space.starts_with(INDEXED)) {
        layout.device = space;
        return {};
    }
    layout.indexed = true;
    // For "[/Indexed /DeviceRGB 15 <...>]" the device name fills indexes 10 to 19, device_end is
    // 20, the number starts at 21, after is 23 and the hex digits start at 25.
    const size_t device_end = space.find(' ', INDEXED.size());
    if (device_end == std::string::npos) return "an indexed space without its device space";
    layout.device = space.substr(INDEXED.size(), device_end - INDEXED.size());
    const long long highest = number_at(space, device_end + 1);
    const size_t after = digits_end(space, device_end + 1);
    if (highest < 0 || highest > 255 || space.compare(after, 2, " <") != 0 || !space.ends_with(">]"))
        return "an indexed space not of the form [/Indexed SPACE N <TABLE>]";
    layout.highest = static_cast<uint32_t>(highest);
    // The checks for " <" and ">]" above guarantee that the two do not overlap, so the subtraction
    // cannot wrap; "<>" gives an empty string and an empty table.
    const std::string digits = space.substr(after + 2, space.size() - 2 - (after + 2));
    if (digits.size() % 2 != 0) return "an odd number of hex digits in the indexed table";
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int high = hex_value(digits[i]), low = hex_value(digits[i + 1]);
        if (high < 0 || low < 0) return "a byte in the indexed table that is not an upper-case hex digit";
        // Two digits make one byte: "1F" is 1 * 16 + 15 = 31.
        layout.lookup.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return {};
}

// Called for each object in file order, it recognises the ones of interest by their text and
// copies them into the layout. When several objects match the same test, the last one stays.
std::string note_object(PdfLayout& layout, const std::string& bytes, const ObjectRead& object) {
    const std::string& body = object.body;
    // The space after "/Page" keeps the page tree's "/Type /Pages" from matching.
    if (body.find("/Type /Page ") != std::string::npos) layout.page = body;
    if (body.starts_with("/Device") || body.starts_with("[/Indexed")) return read_colour_space(layout, body);
    if (body.find("/Subtype /Image") == std::string::npos) return {};
    layout.image = body;
    const long long width = entry_number(body, "/Width"), height = entry_number(body, "/Height");
    layout.image_width = width < 0 ? 0 : static_cast<uint32_t>(width);
    layout.image_height = height < 0 ? 0 : static_cast<uint32_t>(height);
    const size_t mask = body.find("/Mask [");
    if (mask != std::string::npos) {
        // mask + 6 is the opening bracket itself, so "/Mask [3 3]" yields "[3 3]" with both
        // brackets.
        const size_t close = body.find(']', mask);
        if (close != std::string::npos) layout.mask = body.substr(mask + 6, close + 1 - mask - 6);
    }
    if (object.has_stream && !object.open)
        layout.image_stream.assign(bytes.begin() + static_cast<std::ptrdiff_t>(object.stream_start),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(object.stream_start + object.stream_length));
    return {};
}

}  // namespace

// Stops at the first problem in nearly every step and returns what was filled in until then, so
// the other fields mean something only when problem is empty.
PdfLayout read_pdf_layout(const std::string& bytes) {
    PdfLayout layout;
    size_t at = after_header(bytes);
    if (at == 0) {
        layout.problem = "no %PDF-1.x header and comment line";
        return layout;
    }
    layout.version = bytes.substr(5, 3);
    // The last occurrence is the one that counts, as stream data may hold the same words. The 11
    // added below is the length of this marker.
    const size_t startxref = bytes.rfind("\nstartxref\n");
    if (startxref == std::string::npos || !bytes.ends_with("%%EOF\n")) {
        layout.problem = "no startxref and %%EOF at the end";
        return layout;
    }
    const long long xref_at = number_at(bytes, startxref + 11);
    if (xref_at < 0 || bytes.compare(static_cast<size_t>(xref_at), 5, "xref\n") != 0) {
        layout.problem = "startxref does not point at the xref table";
        return layout;
    }
    const auto xref = static_cast<size_t>(xref_at);

    // The objects, one after another up to the table.
    std::map<uint32_t, size_t> offsets;
    // Each object must start exactly where the one before ended, so stray bytes between two
    // objects surface as "no object at offset". The loop leaves at equal to xref, or beyond it
    // when the last object overlaps the table.
    while (at < xref) {
        ObjectRead object;
        layout.problem = read_object(bytes, at, object);
        if (layout.problem.empty() && object.open) layout.problem = "a stream runs to the end of the file";
        // emplace does not replace an existing key, so its false result means the object number
        // was already used.
        if (layout.problem.empty() && !offsets.emplace(object.number, at).second)
            layout.problem = "object " + std::to_string(object.number) + " twice";
        if (layout.problem.empty()) layout.problem = note_object(layout, bytes, object);
        if (!layout.problem.empty()) return layout;
        at = object.end;
    }
    if (at != xref) {
        layout.problem = "the last object runs into the xref table";
        return layout;
    }

    at = xref + 5;
    if (bytes.compare(at, 2, "0 ") != 0) {
        layout.problem = "the xref table does not start at object 0";
        return layout;
    }
    const long long count = number_at(bytes, at + 2);
    // The search cannot fail, since the file is known to end in a newline. From here at is the
    // first entry.
    at = bytes.find('\n', at) + 1;
    if (count <= 1) {
        layout.problem = "the xref table is empty";
        return layout;
    }
    layout.objects = static_cast<uint32_t>(count);
    // A count of 5 calls for four objects, none numbered 5 or higher. Any gap that is still left
    // is caught below, when an entry finds no object.
    if (offsets.size() != layout.objects - 1 || offsets.rbegin()->first >= layout.objects) {
        layout.problem = "the xref table's " + std::to_string(count) + " entries are not the " +
                         std::to_string(offsets.size()) + " objects and the free one";
        return layout;
    }
    // An entry such as "0000000015 00000 n \n" has its spaces at 10 and 16, its type letter at 17
    // and a two-byte line end. An entry that is cut short ends the loop, so at never passes the
    // end of the file.
    for (long long i = 0; i < count; ++i, at += 20) {
        const std::string entry = bytes.substr(at, 20);
        const bool free_entry = i == 0;
        if (entry.size() != 20 || entry[10] != ' ' || entry[16] != ' ' || entry[17] != (free_entry ? 'f' : 'n') ||
            !(entry.ends_with("\r\n") || entry.ends_with(" \n"))) {
            layout.problem = "xref entry " + std::to_string(i) + " is not 20 bytes of its form";
            return layout;
        }
        if (free_entry) continue;
        const auto found = offsets.find(static_cast<uint32_t>(i));
        // The zero-padded offset is read in base 10, so its leading zeros do not make it octal.
        if (found == offsets.end() || number_at(entry, 0) != static_cast<long long>(found->second)) {
            layout.problem = "xref entry " + std::to_string(i) + " does not point at its object";
            return layout;
        }
    }
    if (bytes.compare(at, 8, "trailer\n") != 0) {
        layout.problem = "no trailer after the xref table";
        return layout;
    }
    const std::string trailer = dictionary_at(bytes, at + 8);
    if (entry_number(trailer, "/Size") != count) layout.problem = "the trailer's /Size is not the table's";
    const std::string tail = "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    // dictionary_at may have skipped bytes to find its "<<"; comparing from at + 8 demands that
    // the dictionary starts right after "trailer". The size test then rules out anything behind
    // %%EOF.
    if (bytes.compare(at + 8, trailer.size() + tail.size(), trailer + tail) != 0 ||
        at + 8 + trailer.size() + tail.size() != bytes.size())
        layout.problem = "the file does not end with the trailer, startxref and %%EOF";
    return layout;
}

// Walks the objects as read_pdf_layout does, but up to the end of the file, and can succeed only
// through an open image stream. If every object turns out complete, that is itself the problem.
std::string unfinished_pdf_problem(const std::string& bytes) {
    size_t at = after_header(bytes);
    if (at == 0) return "unfinished PDF: no %PDF-1.x header and comment line";
    std::map<uint32_t, size_t> offsets;
    while (at < bytes.size()) {
        ObjectRead object;
        if (const std::string problem = read_object(bytes, at, object); !problem.empty())
            return "unfinished PDF: " + problem;
        if (!offsets.emplace(object.number, at).second)
            return "unfinished PDF: object " + std::to_string(object.number) + " twice";
        if (object.open)
            return object.body.find("/Subtype /Image") != std::string::npos
                       ? ""
                       : "unfinished PDF: a stream other than the image's left open";
        at = object.end;
    }
    return "unfinished PDF: no image stream opened at its end";
}

}  // namespace testkit

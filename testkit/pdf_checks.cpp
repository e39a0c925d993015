// SPDX-License-Identifier: MIT
// PDF files read through outside tools, and their layout from the bytes.
#include "testkit/pdf_checks.h"

#include <cstdlib>
#include <sstream>

#include "testkit/test_env.h"
#include "testkit/work_files.h"

namespace testkit {

namespace {

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The unsigned number at text[at], or -1.
long long number_at(const std::string& text, size_t at) {
    if (at >= text.size() || text[at] < '0' || text[at] > '9') return -1;
    return std::strtoll(text.c_str() + at, nullptr, 10);
}

// The dictionary "<< ... >>" that starts at or after from, nested ones
// within it.
std::string dictionary_at(const std::string& bytes, size_t from) {
    const size_t start = bytes.find("<<", from);
    if (start == std::string::npos) return {};
    int depth = 0;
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

}  // namespace

std::string qpdf_problems(const std::string& path) {
    const RunResult run = run_process("qpdf", {"--check", path}, ".");
    if (run.exit_status != 0) return "qpdf exit " + std::to_string(run.exit_status) + ": " + run.output + run.errors;
    if (run.output.find("WARNING") != std::string::npos || !run.errors.empty()) return run.output + run.errors;
    if (run.output.find("No syntax or stream encoding errors found") == std::string::npos) return run.output;
    return {};
}

std::string PdfInfo::field(const std::string& name) const {
    for (const auto& [key, value] : fields)
        if (key == name) return value;
    return {};
}

PdfInfo pdf_info(const std::string& path) {
    PdfInfo info;
    const RunResult run = run_process("pdfinfo", {path}, ".");
    if (run.exit_status != 0) {
        info.error = "pdfinfo: " + run.errors;
        return info;
    }
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        info.fields.emplace_back(line.substr(0, colon), trimmed(line.substr(colon + 1)));
    }
    return info;
}

std::vector<PdfImageRow> pdf_image_list(const std::string& path, std::string& error) {
    std::vector<PdfImageRow> rows;
    const RunResult run = run_process("pdfimages", {"-list", path}, ".");
    if (run.exit_status != 0) {
        error = "pdfimages: " + run.errors;
        return rows;
    }
    // page num type width height color comp bpc enc interp object ID ...,
    // after two lines of headings.
    std::istringstream lines(run.output);
    std::string line;
    for (int heading = 0; heading < 2; ++heading) std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string page, num, type;
        PdfImageRow row;
        if (words >> page >> num >> type >> row.width >> row.height >> row.colour >> row.components >> row.bits >>
            row.encoding)
            rows.push_back(row);
    }
    return rows;
}

PdfLayout read_pdf_layout(const std::string& bytes) {
    PdfLayout layout;
    if (!bytes.starts_with("%PDF-1.") || bytes.size() < 9) {
        layout.problem = "no %PDF-1.x header";
        return layout;
    }
    layout.version = bytes.substr(5, 3);
    const size_t startxref = bytes.rfind("startxref");
    if (startxref == std::string::npos || !bytes.ends_with("%%EOF\n")) {
        layout.problem = "no startxref and %%EOF at the end";
        return layout;
    }
    const long long xref = number_at(bytes, bytes.find_first_not_of("\r\n", startxref + 9));
    if (xref < 0 || bytes.compare(static_cast<size_t>(xref), 5, "xref\n") != 0) {
        layout.problem = "startxref does not point at the xref table";
        return layout;
    }
    size_t at = static_cast<size_t>(xref) + 5;
    if (bytes.compare(at, 2, "0 ") != 0) {
        layout.problem = "the xref table does not start at object 0";
        return layout;
    }
    const long long count = number_at(bytes, at + 2);
    at = bytes.find('\n', at) + 1;
    if (count <= 1) {
        layout.problem = "the xref table is empty";
        return layout;
    }
    layout.objects = static_cast<uint32_t>(count);
    for (long long i = 0; i < count; ++i, at += 20) {
        const std::string entry = bytes.substr(at, 20);
        const bool free_entry = i == 0;
        if (entry.size() != 20 || entry[10] != ' ' || entry[16] != ' ' || entry[17] != (free_entry ? 'f' : 'n') ||
            !(entry.ends_with("\r\n") || entry.ends_with(" \n"))) {
            layout.problem = "xref entry " + std::to_string(i) + " is not 20 bytes of its form";
            return layout;
        }
        if (free_entry) continue;
        const long long offset = number_at(entry, 0);
        const std::string object = std::to_string(i) + " 0 obj";
        if (offset < 0 || bytes.compare(static_cast<size_t>(offset), object.size(), object) != 0) {
            layout.problem = "xref entry " + std::to_string(i) + " does not point at its object";
            return layout;
        }
        const std::string dictionary = dictionary_at(bytes, static_cast<size_t>(offset));
        const size_t body = static_cast<size_t>(offset) + object.size() + 1;
        const size_t body_end = bytes.find("\nendobj\n", body);
        const std::string whole = body_end == std::string::npos ? "" : bytes.substr(body, body_end - body);
        if (dictionary.find("/Type /Page ") != std::string::npos) layout.page = dictionary;
        if (whole.starts_with("/Device") || whole.starts_with("[/Indexed")) layout.colour_space = whole;
        if (dictionary.find("/Subtype /Image") != std::string::npos) {
            layout.image = dictionary;
            const size_t stream = bytes.find("stream\n", static_cast<size_t>(offset)) + 7;
            // The length: the indirect object it names, or the number.
            const size_t key = dictionary.find("/Length ");
            long long length = number_at(dictionary, key + 8);
            if (dictionary.find(" 0 R", key) != std::string::npos) {
                const std::string target = std::to_string(length) + " 0 obj\n";
                const size_t found = bytes.find("\n" + target);
                length = found == std::string::npos ? -1 : number_at(bytes, found + 1 + target.size());
            }
            if (length < 0 || stream + static_cast<size_t>(length) > bytes.size() ||
                bytes.compare(stream + static_cast<size_t>(length), 10, "\nendstream") != 0) {
                layout.problem = "the image's /Length does not end at endstream";
                return layout;
            }
            layout.image_stream.assign(bytes.begin() + static_cast<std::ptrdiff_t>(stream),
                                       bytes.begin() + static_cast<std::ptrdiff_t>(stream + static_cast<size_t>(length)));
        }
    }
    if (bytes.compare(at, 8, "trailer\n") != 0) layout.problem = "no trailer after the xref table";
    return layout;
}

const char* pdf_drawer_tool(PdfDrawer drawer) {
    switch (drawer) {
        case PdfDrawer::mupdf: return "mutool";
        case PdfDrawer::poppler: return "pdftocairo";
        case PdfDrawer::ghostscript: return "gs";
    }
    return "";
}

bool draw_pdf(PdfDrawer drawer, const std::string& dir, const std::string& file, RgbImage& image,
              std::string& error) {
    RunResult run;
    std::string drawn = "drawn.ppm";
    switch (drawer) {
        case PdfDrawer::mupdf:
            run = run_process("mutool", {"draw", "-q", "-r", "72", "-c", "rgb", "-o", drawn, file}, dir);
            break;
        case PdfDrawer::poppler:
            run = run_process("pdftocairo", {"-antialias", "none", "-r", "72", "-png", "-singlefile", file, "drawn"},
                              dir);
            if (run.exit_status == 0) run = run_shell("pngtopnm drawn.png > drawn.ppm", dir);
            break;
        case PdfDrawer::ghostscript:
            run = run_process("gs", {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-r72", "-sDEVICE=ppmraw",
                                     "-sOutputFile=" + drawn, file},
                              dir);
            break;
    }
    if (run.exit_status != 0) {
        error = std::string(pdf_drawer_tool(drawer)) + ": " + run.output + run.errors;
        return false;
    }
    if (!read_pnm_file(dir + "/" + drawn, image)) {
        error = "unreadable drawing";
        return false;
    }
    return true;
}

bool draw_pdf_with_alpha(const std::string& dir, const std::string& file, RgbImage& image, std::string& error) {
    const RunResult run = run_process("mutool", {"draw", "-q", "-r", "72", "-c", "rgba", "-o", "drawn.pam", file}, dir);
    if (run.exit_status != 0) {
        error = "mutool: " + run.errors;
        return false;
    }
    if (!read_pnm_file(dir + "/drawn.pam", image) || image.alpha.empty()) {
        error = "unreadable drawing with alpha";
        return false;
    }
    return true;
}

}  // namespace testkit

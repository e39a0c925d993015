// SPDX-License-Identifier: MIT
// PDF files read through outside tools.
#include "testkit/pdf_checks.h"

#include <cstdlib>
#include <sstream>

#include "testkit/test_env.h"
#include "testkit/work_files.h"

namespace testkit {

namespace {

// Cuts blanks, tabs and line ends from both ends: " A4 " has its first kept character at 1 and its
// last at 2, so two are copied. Text of blanks alone returns early, as substr() throws when
// started at npos.
std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::string qpdf_problems(const std::string& path) {
    const RunResult run = run_process("qpdf", {"--check", path}, ".");
    // qpdf exits with a status other than 0 for warnings as well as for errors, so most findings
    // leave here.
    if (run.exit_status != 0) return "qpdf exit " + std::to_string(run.exit_status) + ": " + run.output + run.errors;
    // Text on the error stream counts as a problem even when the exit status is 0.
    if (run.output.find("WARNING") != std::string::npos || !run.errors.empty()) return run.output + run.errors;
    if (run.output.find("No syntax or stream encoding errors found") == std::string::npos) return run.output;
    return {};
}

// Searches in the order pdfinfo printed, so the first of two equal names wins. A field printed
// without a value looks the same as an absent one.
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
        // Splits at the first colon, so a time such as 10:20:30 in the value stays whole. Lines
        // without a colon are skipped.
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        info.fields.emplace_back(line.substr(0, colon), trimmed(line.substr(colon + 1)));
    }
    return info;
}

// Writes error on failure alone, so pass it in empty: no rows and an empty error then mean that
// the file has no images.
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
        // The first three words are read just to step over them. Reading stops after the encoding,
        // and a line with a missing or non-numeric column adds no row.
        if (words >> page >> num >> type >> row.width >> row.height >> row.colour >> row.components >> row.bits >>
            row.encoding)
            rows.push_back(row);
    }
    return rows;
}

// Names the tool for error messages; draw_pdf() spells out its commands itself.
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
    // The same name for each drawer, so a later drawing in dir replaces the earlier one, and two
    // calls sharing a dir must not overlap.
    std::string drawn = "drawn.ppm";
    switch (drawer) {
        case PdfDrawer::mupdf:
            run = run_process("mutool", {"draw", "-q", "-r", "72", "-c", "rgb", "-o", drawn, file}, dir);
            break;
        case PdfDrawer::poppler:
            // With -singlefile the tool adds just the extension to "drawn", which gives the
            // drawn.png read below.
            run = run_process("pdftocairo", {"-antialias", "none", "-r", "72", "-png", "-singlefile", file, "drawn"},
                              dir);
            // The PNG has to become a PNM for read_pnm_file(). run is overwritten, so the check
            // after the switch covers whichever step ran last.
            if (run.exit_status == 0) run = run_shell("pngtopnm drawn.png > drawn.ppm", dir);
            break;
        case PdfDrawer::ghostscript:
            // -dBATCH and -dNOPAUSE make Ghostscript finish by itself instead of waiting for
            // input.
            run = run_process("gs", {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-r72", "-sDEVICE=ppmraw",
                                     "-sOutputFile=" + drawn, file},
                              dir);
            break;
    }
    if (run.exit_status != 0) {
        error = std::string(pdf_drawer_tool(drawer)) + ": " + run.output + run.errors;
        return false;
    }
    // The tool was given the bare name and dir separately; reading it back from here needs both
    // joined.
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
    // A drawing that reads well but has no alpha samples is also a failure, so on success the
    // caller can rely on image.alpha being filled.
    if (!read_pnm_file(dir + "/drawn.pam", image) || image.alpha.empty()) {
        error = "unreadable drawing with alpha";
        return false;
    }
    return true;
}

}  // namespace testkit

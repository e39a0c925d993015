// SPDX-License-Identifier: MIT
// Drawing files with Ghostscript and MuPDF into an image the tests can compare.
#include "testkit/ghostscript.h"

namespace testkit {

GhostscriptDrawing draw_with_ghostscript(const std::string& dir, const std::string& file,
                                         const std::string& device, const std::vector<std::string>& options) {
    const bool png = device.starts_with("png");
    const std::string output = png ? "ghostscript-drawing.png" : "ghostscript-drawing.pnm";
    std::vector<std::string> args = {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=" + device,
                                     "-sOutputFile=" + output};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(file);
    GhostscriptDrawing drawing;
    drawing.run = run_process("gs", args, dir);
    if (drawing.run.exit_status != 0) return drawing;
    std::string pnm = output;
    if (png) {
        pnm = "ghostscript-drawing.pnm";
        const RunResult convert = run_shell("pngtopnm " + output + " >" + pnm, dir);
        if (convert.exit_status != 0) return drawing;
    }
    drawing.drawn = read_pnm_file(dir + "/" + pnm, drawing.image);
    if (drawing.drawn && device == "pngalpha") {
        // The alpha channel as a grey image of its own.
        RgbImage alpha;
        drawing.drawn = run_shell("pngtopnm -alpha " + output + " >ghostscript-alpha.pgm", dir).exit_status == 0 &&
                        read_pnm_file(dir + "/ghostscript-alpha.pgm", alpha) && alpha.pixels.size() == drawing.image.pixels.size();
        for (const Rgb& a : alpha.pixels) drawing.image.alpha.push_back(a[0]);
    }
    return drawing;
}

// pop drops the page count that BeginPage receives, 0 setgray restores black after the fill, and
// -f ends the code begun by -c.
std::vector<std::string> page_colour_options(const std::string& rgb) {
    // BeginPage runs after each page is erased, also after -dEPSCrop has
    // set the page to the bounding box.
    return {"-c", "<< /BeginPage { pop " + rgb + " setrgbcolor clippath fill 0 setgray } >> setpagedevice", "-f"};
}

GhostscriptDrawing draw_with_mupdf(const std::string& dir, const std::string& file, const std::string& resolution) {
    const std::string output = "mupdf-drawing.pam";
    GhostscriptDrawing drawing;
    drawing.run = run_process("mutool", {"draw", "-q", "-c", "rgba", "-r", resolution, "-o", output, file, "1"}, dir);
    // The exit status is tested first, so an image left by an earlier run is not read after a
    // failure.
    drawing.drawn = drawing.run.exit_status == 0 && read_pnm_file(dir + "/" + output, drawing.image) &&
                    !drawing.image.alpha.empty();
    return drawing;
}

}  // namespace testkit

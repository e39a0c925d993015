// SPDX-License-Identifier: MIT
// Drawing files with Ghostscript into an image the tests can compare.
#include "testkit/ghostscript.h"

namespace testkit {

GhostscriptDrawing draw_with_ghostscript(const std::string& dir, const std::string& file,
                                         const std::string& device, const std::vector<std::string>& options) {
    const std::string output = "ghostscript-drawing.pnm";
    std::vector<std::string> args = {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=" + device,
                                     "-sOutputFile=" + output};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(file);
    GhostscriptDrawing drawing;
    drawing.run = run_process("gs", args, dir);
    drawing.drawn = drawing.run.exit_status == 0 && read_pnm_file(dir + "/" + output, drawing.image);
    return drawing;
}

}  // namespace testkit

// SPDX-License-Identifier: MIT
// ImageMagick and Pillow as oracles of the composed screen, both read back
// as RGB_ALPHA PAM.
#include "testkit/frame_oracles.h"

#include <vector>

#include "testkit/test_env.h"

namespace testkit {

namespace {

// Runs an outside decoder as a child process and turns its RGB_ALPHA PAM output into a
// ComposedFrame. Both public functions build a command for images 1 to n and hand the RunResult to
// last_pam, which judges in one place: exit status first, then the parse, then the presence of
// alpha. On failure ok stays false and why starts with the tool's name; the image is set only on
// success.
ComposedFrame last_pam(const RunResult& run, const std::string& pam_text, const char* who) {
    ComposedFrame out;
    std::vector<RgbImage> images;
    if (run.exit_status != 0) {
        out.why = std::string(who) + ": " + run.errors;
        return out;
    }
    if (!parse_pnm_stream(pam_text, images) || images.empty() || images.back().alpha.empty()) {
        out.why = std::string(who) + ": no RGB_ALPHA PAM";
        return out;
    }
    out.image = images.back();
    out.ok = true;
    return out;
}

}  // namespace

const char* pillow_python() { return "/usr/bin/python3"; }

ComposedFrame imagemagick_frame(const std::string& dir, const std::string& gif, unsigned n) {
    // ImageMagick counts images from 0, so n = 3 asks for [0-2]. n must be at least 1, since the
    // subtraction is unsigned.
    const std::string range = gif + "[0-" + std::to_string(n - 1) + "]";
    const RunResult run = run_process("convert", {range, "-coalesce", "-alpha", "on", "PAM:-"}, dir);
    return last_pam(run, run.output, "convert");
}

ComposedFrame pillow_frame(const std::string& dir, const std::string& gif, unsigned n) {
    const std::string script =
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1])\n"
        "im.seek(int(sys.argv[2]) - 1)\n"
        "im = im.convert('RGBA')\n"
        "head = 'P7\\nWIDTH %d\\nHEIGHT %d\\nDEPTH 4\\nMAXVAL 255\\nTUPLTYPE RGB_ALPHA\\nENDHDR\\n' % im.size\n"
        "sys.stdout.buffer.write(head.encode() + im.tobytes())\n";
    const RunResult run = run_process(pillow_python(), {"-c", script, gif, std::to_string(n)}, dir);
    return last_pam(run, run.output, "Pillow");
}

}  // namespace testkit

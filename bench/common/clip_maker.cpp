/*
 * Turns the clip settings into an ffmpeg command line, runs it as a child and reports the outcome
 * as a flag with an error text.
 */
#include "clip_maker.h"

#include "child_usage.h"

bool makeClip(const std::string& path, const ClipSpec& spec, std::string& error)
{
    // The default settings give testsrc2=size=1080x1920:rate=30.
    const std::string source = "testsrc2=size=" + std::to_string(spec.width) + "x" + std::to_string(spec.height)
        + ":rate=" + std::to_string(spec.fps);
    // No shell stands between, so a path with blanks needs no quoting; -y overwrites an existing
    // file without asking.
    const ChildUsage made = runChild({.argv = {"ffmpeg",    "-y",
                                               "-loglevel", "error",
                                               "-f",        "lavfi",
                                               "-i",        source,
                                               "-t",        std::to_string(spec.seconds),
                                               "-c:v",      "libx264",
                                               "-preset",   "veryfast",
                                               "-tune",     "zerolatency",
                                               "-bf",       "0",
                                               "-pix_fmt",  "yuv420p",
                                               "-b:v",      std::to_string(spec.kbps) + "k",
                                               "-f",        "h264",
                                               path}});
    // ok only says that the child ran and was reaped; a failed encode shows in the exit code.
    if (!made.ok || made.exitCode != 0) {
        error = made.ok ? "ffmpeg could not make the clip" : made.error;
        return false;
    }
    return true;
}

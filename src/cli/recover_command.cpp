// tonarc recover: puts back an image whose change was cut off, without
// doing anything else to it.

#include <unistd.h>

#include "cli/command.h"
#include "media/journal.h"

namespace tonarc::cli {

namespace {

constexpr std::string_view kUsage = R"(
tonarc recover IMAGE...

A command cut off while it changed an image file (a kill, a power cut)
leaves the image's old bytes in a journal beside it (IMAGE-journal). Any
command that writes the image puts them back first; the commands that only
read it (list, show, export, ...) refuse it until then. recover puts them
back and does nothing else. A file at the journal's name that is not the
image's own journal (made of another image or an older state of it, of an
older tonarc, another user's, a link, anything else) is never applied: the
image is left as it is, and so is that file, for you to look at and remove.

  tonarc recover D_IMAGES/*.sdk
)";

class RecoverCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command =
        addCommand(program, "recover", "put back images whose change was cut off", kUsage);
    takeImages(*command, "disk image files");
    return command;
  }

  int run(Session& session) override {
    int status = kSucceeded;
    for (const std::string& image : images_) {
      if (image == kStandardInput) return session.refuseStandardInput();
    }
    for (const std::string& image : images_) {
      auto opened = openLockedImage(image, session.fileOps(), Access::Write, session.lockWait);
      if (auto* error = std::get_if<std::string>(&opened)) {
        status = session.fail(image, *error);
        continue;
      }
      const LockedImage& locked = std::get<LockedImage>(opened);
      ::close(locked.fd);
      switch (locked.recovery) {
        case Recovery::Clean:
          session.out() << image << ": nothing to put back\n";
          break;
        case Recovery::RolledBack:
          session.out() << image << ": put back as it was before the change that was cut off\n";
          break;
        case Recovery::Discarded:
          session.out() << image << ": unchanged; a journal cut short before the image was touched was removed\n";
          break;
      }
    }
    return status;
  }

 private:
};

}  // namespace

std::unique_ptr<Command> makeRecoverCommand() { return std::make_unique<RecoverCommand>(); }

}  // namespace tonarc::cli

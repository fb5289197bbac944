#pragma once
// An SFZ export into one folder, all or nothing: the folders missing are
// made, the files written whole into a staging folder beside their places
// and then given their names together. When anything fails on the way the
// folder is left as it was, and folders made for the export go again.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "instrument/patch_out.h"
#include "media/file_ops.h"
#include "media/staging_folder.h"

namespace tonarc {

class SfzFolderProgress : public PatchOutProgress {
 public:
  // Asked once every file is whole, before the first takes its name: a
  // reason to give the export up (what the reads came to), or none.
  virtual std::optional<std::string> beforeNaming() { return std::nullopt; }
};

struct SfzFolderReport {
  enum class Status : uint8_t {
    Written,
    FolderFailed,   // `reason`: the folder could not be made
    StagingFailed,  // `reason`: nothing could be written into it
    ReadFailed,     // `out` says which tone's samples did not read
    FileFailed,     // `out.file` says which file and why, named in the folder
    GivenUp,        // `reason`: what beforeNaming said
    NamingFailed,   // `naming` says which file and what is left
  };
  Status status = Status::Written;
  std::string reason;
  PatchOutReport out;
  std::optional<PublishFailure> naming;
  std::vector<std::filesystem::path> targets;  // the plan's files in the folder, SFZ files first
  bool done() const { return status == Status::Written; }
};

// The plan's files as they would stand in `folder`.
std::vector<std::filesystem::path> sfzFolderTargets(const SfzExportPlan& plan,
                                                    const std::filesystem::path& folder);

// Writes every file of the plan into `folder`, replacing files of those
// names; the caller has asked whether it may.
SfzFolderReport writeSfzFolder(Volume& volume, const SfzExportPlan& plan,
                               const std::filesystem::path& folder, const std::string& diskName,
                               FileOps& ops, SfzFolderProgress& progress);

}  // namespace tonarc

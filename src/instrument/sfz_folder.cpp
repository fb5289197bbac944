#include "instrument/sfz_folder.h"

#include <system_error>
#include <variant>

namespace tonarc {

namespace fs = std::filesystem;

std::vector<fs::path> sfzFolderTargets(const SfzExportPlan& plan, const fs::path& folder) {
  std::vector<fs::path> targets;
  for (const std::string& name : plan.fileNames()) targets.push_back(folder / name);
  return targets;
}

namespace {

SfzFolderReport writeInto(Volume& volume, const SfzExportPlan& plan, const fs::path& folder,
                          const std::string& diskName, FileOps& ops, SfzFolderProgress& progress) {
  using Status = SfzFolderReport::Status;
  SfzFolderReport report;
  report.targets = sfzFolderTargets(plan, folder);
  auto staging = StagingFolder::create(folder);
  if (auto* error = std::get_if<std::string>(&staging)) {
    report.status = Status::StagingFailed;
    report.reason = *error;
    return report;
  }
  StagingFolder& stage = std::get<StagingFolder>(staging);
  report.out = writeSfzExport(volume, plan, stage.path(), diskName, progress);
  if (report.out.status == PatchOutReport::Status::ReadFailed) {
    report.status = Status::ReadFailed;
    return report;
  }
  if (report.out.status == PatchOutReport::Status::FileFailed) {
    // Said as the file it was to become, not the hidden one.
    report.out.file->path = folder / report.out.file->path.filename();
    report.status = Status::FileFailed;
    return report;
  }
  if (auto why = progress.beforeNaming()) {
    report.status = Status::GivenUp;
    report.reason = *why;
    return report;
  }
  report.naming = stage.publish(plan.fileNames(), report.targets, ops);
  if (report.naming) report.status = Status::NamingFailed;
  return report;
}

}  // namespace

SfzFolderReport writeSfzFolder(Volume& volume, const SfzExportPlan& plan, const fs::path& folder,
                               const std::string& diskName, FileOps& ops,
                               SfzFolderProgress& progress) {
  auto made = makeOutputFolder(folder);
  if (auto* error = std::get_if<std::string>(&made)) {
    SfzFolderReport report;
    report.status = SfzFolderReport::Status::FolderFailed;
    report.reason = *error;
    report.targets = sfzFolderTargets(plan, folder);
    return report;
  }
  const fs::path madeFrom = std::get<fs::path>(made);
  SfzFolderReport report = writeInto(volume, plan, folder, diskName, ops, progress);
  // Nothing of a failed export stays: a folder it made held nothing before.
  if (!report.done() && !madeFrom.empty()) {
    std::error_code ec;
    fs::remove_all(madeFrom, ec);
  }
  return report;
}

}  // namespace tonarc

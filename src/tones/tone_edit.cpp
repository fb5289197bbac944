#include "tones/tone_edit.h"

#include <cctype>

#include "tones/listing.h"

namespace tonarc {

namespace {

std::string compactLower(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == ':') continue;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

SaveReport readBack(Volume& volume, const CatalogueCopy& fallback, SaveReport report) {
  SectorOutcome read = rereadCatalogue(volume, fallback);
  if (report.done() && !read.done()) {
    report.status = SaveReport::Status::ReadBackFailed;
    report.outcome = read;
  }
  return report;
}

}  // namespace

ToneEdit beginToneEdit(const Volume& volume, int slot) {
  ToneEdit edit;
  edit.slot = slot;
  if (!volume.holdsSoundDisk()) {
    edit.problem = ToneEdit::Problem::NotSoundDisk;
    return edit;
  }
  if (!holdsTone(volume, slot)) {
    edit.problem = ToneEdit::Problem::NoTone;
    return edit;
  }
  edit.record = volume.tone(slot);
  edit.before = CatalogueCopy::of(volume);
  return edit;
}

std::array<ToneFieldText, kToneFieldCount> toneFieldTexts(const ToneRecord& record) {
  std::array<ToneFieldText, kToneFieldCount> rows;
  for (int i = 0; i < kToneFieldCount; ++i) {
    rows[i] = {kToneFields[i].label, formatField(record, kToneFields[i])};
  }
  return rows;
}

const ToneField* toneFieldNamed(std::string_view name) {
  const std::string wanted = compactLower(name);
  for (const ToneField& field : kToneFields) {
    if (compactLower(field.label) == wanted) return &field;
  }
  return nullptr;
}

FieldSetProblem setToneField(ToneRecord& record, const ToneField& field, int32_t value) {
  if (field.form == FieldForm::Name) return FieldSetProblem::NotANumber;
  if (value < field.lower || value > field.upper) return FieldSetProblem::OutOfRange;
  storeFieldValue(record, field, value);
  return FieldSetProblem::None;
}

FieldSetProblem setToneName(ToneRecord& record, std::string_view cp437) {
  if (cp437.size() > ToneDirectoryEntry{}.name.size()) return FieldSetProblem::OutOfRange;
  auto& name = record.entry.name;
  name.fill(' ');
  std::copy(cp437.begin(), cp437.end(), name.begin());
  return FieldSetProblem::None;
}

SaveReport saveToneEdit(Volume& volume, const ToneEdit& edit) {
  SaveReport report;
  volume.tone(edit.slot) = edit.record;
  volume.syncDirectoryEntry(edit.slot);
  const CatalogueCopy saved = CatalogueCopy::of(volume);
  SectorOutcome written = commitCatalogue(volume, edit.before);
  if (!written.done()) {
    // commitCatalogue has read the areas back already.
    report.status = SaveReport::Status::WriteFailed;
    report.outcome = written;
    return report;
  }
  // A read that fails leaves the buffers with what the disk is meant to
  // hold: the areas just written.
  return readBack(volume, saved, report);
}

SaveReport discardToneEdit(Volume& volume, const ToneEdit& edit) {
  SaveReport report;
  report.status = SaveReport::Status::Discarded;
  return readBack(volume, edit.before, report);
}

}  // namespace tonarc

// The clinical table's file: the copy of the template, the reads, the whole replacements.
#include "store/clinical_table_file.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "store/patient_files.h"

namespace tvx::store {
namespace {

using platform::FileSystem;

// Missing when the template cannot be opened at all, Damaged when it is not a table's length.
Outcome ReadTemplate(FileSystem& fs, ClinicalBytes& bytes) {
  platform::File source = fs.Open(kClinicalTemplateName, false);
  if (!source.ok()) return Failure::Missing;
  const bool whole =
      source.Size() == static_cast<int64_t>(kClinicalTableSize) &&
      source.Read(bytes.data(), kClinicalTableSize) == static_cast<int32_t>(kClinicalTableSize);
  if (!whole) return {Failure::Damaged, kTemplateOfWrongLength};
  return Done{};
}

// A table shorter than a whole one that holds nothing but the start of the template holds nothing
// of the patient's.
bool IsCutTemplateCopy(FileSystem& fs, platform::File& table) {
  const int64_t size = table.Size();
  if (size < 0 || size >= static_cast<int64_t>(kClinicalTableSize)) return false;
  ClinicalBytes model{};
  if (!ReadTemplate(fs, model)) return false;
  std::vector<uint8_t> held(static_cast<size_t>(size));
  if (!table.Seek(0) || table.Read(held.data(), static_cast<uint32_t>(size)) != static_cast<int32_t>(size)) {
    return false;
  }
  return std::equal(held.begin(), held.end(), model.begin());
}

Result<FileSystem::Replaced> Replace(FileSystem& fs, const std::string& tablePath, const ClinicalBytes& bytes) {
  const FileSystem::Replaced r = fs.ReplaceWhole(tablePath, bytes);
  if (!platform::Written(r)) return Failure::NotWritten;
  return r;
}

}  // namespace

Result<ClinicalTable> OpenOrCreateClinicalTable(FileSystem& fs, const std::string& tablePath) {
  ClinicalTable got;
  platform::File table = fs.Open(tablePath, true);
  if (table.ok()) {
    if (table.Size() != static_cast<int64_t>(kClinicalTableSize)) {
      if (!IsCutTemplateCopy(fs, table)) return {Failure::Damaged, kTableOfWrongLength};
      table.Close();
    }
  } else if (fs.lastOpenFailure() != FileSystem::OpenFailure::Missing) {
    // Never made anew from the template, which would wipe what the patient's table holds.
    return Failure::Refused;
  }
  if (!table.ok()) {
    const Outcome model = ReadTemplate(fs, got.bytes);
    if (!model) return {model.failure(), model.detail()};
    got.made = true;
    got.creation = fs.ReplaceWhole(tablePath, got.bytes);
    if (!platform::Written(got.creation) || !(table = fs.Open(tablePath, true)).ok()) return Failure::NotWritten;
  }
  const bool read =
      table.Seek(0) && table.Read(got.bytes.data(), kClinicalTableSize) == static_cast<int32_t>(kClinicalTableSize);
  if (!read) return Failure::Unreadable;
  return got;
}

Result<FileSystem::Replaced> ReplaceClinicalTable(FileSystem& fs, const std::string& tablePath,
                                                  const ClinicalBytes& bytes) {
  return Replace(fs, tablePath, bytes);
}

Result<FileSystem::Replaced> ReplaceClinicalTableMerged(FileSystem& fs, const std::string& tablePath,
                                                        const ClinicalBytes& edited) {
  ClinicalBytes merged = edited;
  const Result<std::vector<uint8_t>> now = ReadBytes(fs, tablePath, kClinicalTableSize + 1);
  if (now) {
    if (now->size() != kClinicalTableSize) return {Failure::Damaged, kTableOfWrongLength};
    std::copy(now->begin(), now->end(), merged.begin());
    TakeEditedCells(merged, edited);
  } else if (now.failure() != Failure::Missing) {
    return now.failure();
  }
  return Replace(fs, tablePath, merged);
}

}  // namespace tvx::store

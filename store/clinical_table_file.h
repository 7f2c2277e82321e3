#pragma once
// A patient's clinical table on the disk: made from the template PATIENT.TAB when it is missing,
// read whole, and replaced whole in one crash-safe step. The caller holds the table's lock
// (LockClinicalTable) and has made the table's folder.
#include <string>

#include "formats/clinical_cells.h"
#include "platform/files.h"
#include "store/outcome.h"

namespace tvx::store {

inline constexpr char kClinicalTemplateName[] = "PATIENT.TAB";

// The details of a Damaged result: a table, or a template, of another length than a table's is not
// one this program wrote, and is left exactly as it is.
inline constexpr char kTableOfWrongLength[] = "table of wrong length";
inline constexpr char kTemplateOfWrongLength[] = "template of wrong length";

struct ClinicalTable {
  ClinicalBytes bytes{};
  bool made = false;  // copied from the template just now
  // How the copy was made; NotFlushed is made all the same (every later open finds it).
  platform::FileSystem::Replaced creation = platform::FileSystem::Replaced::Flushed;
};

// The table at `tablePath`, read whole. Only a missing table is made from the template, and so is
// one shorter than a table that holds nothing but the start of the template (a copy cut off while
// it was made). Failures:
//   Refused     the table is there but cannot be opened for writing (lastOpenFailure tells why);
//   Damaged     kTableOfWrongLength, or kTemplateOfWrongLength when the table had to be made;
//   Missing     the table had to be made and there is no template;
//   NotWritten  the copy could not be made, or not opened once made;
//   Unreadable  the table opened but could not be read whole.
Result<ClinicalTable> OpenOrCreateClinicalTable(platform::FileSystem& fs, const std::string& tablePath);

// Replaces the table whole with `bytes`: NotWritten leaves the old one. Gives whether the new one
// was flushed.
Result<platform::FileSystem::Replaced> ReplaceClinicalTable(platform::FileSystem& fs, const std::string& tablePath,
                                                            const ClinicalBytes& bytes);

// Replaces the table whole with the table as it is now and, over it, the cells a user can edit
// taken from `edited`: a save on another workstation that posted its results meanwhile keeps
// them. A table that is gone gets `edited`. One that cannot be read now (Refused), or is no longer
// whole (Damaged), is left as it is: writing over it would drop what was posted meanwhile.
Result<platform::FileSystem::Replaced> ReplaceClinicalTableMerged(platform::FileSystem& fs,
                                                                  const std::string& tablePath,
                                                                  const ClinicalBytes& edited);

}  // namespace tvx::store

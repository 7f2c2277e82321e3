#include "print/job_title.h"

#include <cctype>

namespace tvx {

std::string PrintJobTitle(const Program& p, std::string_view screen) {
  std::string title = "Tensiovex ";
  title += screen;
  if ((p.StatusFlags & status::NoUserSelected) == 0) {
    // Only the code's letters and digits: a damaged list must not put anything else into a title.
    std::string code;
    for (char c : p.users.SelectedCode) {
      if (std::isalnum(static_cast<unsigned char>(c)) != 0) code.push_back(c);
    }
    if (!code.empty()) title += " " + code;
  }
  return title;
}

std::string_view ScreenBeingPrinted(const Program& p) {
  switch (p.frame.itemRunning) {
    case 0:
      return "Utente";
    case 1:
      return "Misura";
    case 2:
      return "Salva";
    case 3:
      return "Trend";
    case 4:
      return "Registra";
    default:
      return (p.StatusFlags & status::MeasurementValid) != 0 ? "Risultati" : "Menu";
  }
}

}  // namespace tvx

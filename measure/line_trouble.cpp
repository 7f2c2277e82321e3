#include "measure/line_trouble.h"

namespace tvx {
namespace {

using Kind = platform::LineTrouble::Kind;

// A host name as the box can draw it: what the font has no letter for, and the text's own end
// mark, become "?"; a name too long for the line keeps its end, which tells one device from
// another.
std::string Shown(const std::string& name) {
  std::string s;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    s += b >= 0x20 && b < 0x7F && c != '&' && c != '|' ? c : '?';
  }
  if (s.size() > kLineTroubleWidth) s = "..." + s.substr(s.size() - (kLineTroubleWidth - 3));
  return s;
}

std::string Line(std::string text) {
  if (text.size() > kLineTroubleWidth) text.resize(kLineTroubleWidth);
  return text + "&";
}

}  // namespace

std::string LineTroubleText(const platform::LineTrouble& t, int portNumber) {
  const std::string port = portNumber == 2 ? "com2" : "com1";
  switch (t.kind) {
    case Kind::None:
      return {};
    case Kind::Missing:
      return Line("Porta seriale non trovata:") + Line(Shown(t.device));
    case Kind::PermissionDenied:
      return Line("Permesso negato sulla porta seriale:") + Line("aggiungere l'utente al gruppo " + t.group);
    case Kind::Unusable:
      return Line("Porta seriale non utilizzabile:") + Line(Shown(t.device));
    case Kind::Lost:
      return Line("Porta seriale scollegata:") + Line(Shown(t.device));
    case Kind::NoAdapter:
      return Line("Nessun adattatore seriale trovato.") + Line("Collegare l'unita' Tensiovex.");
    case Kind::SeveralAdapters:
      return Line("Piu' adattatori seriali collegati:") + Line("indicare " + port + " nelle impostazioni.");
    case Kind::Unnamed:
      return Line("Nessuna porta seriale per " + std::string(portNumber == 2 ? "COM2:" : "COM1:")) +
             Line("indicare " + port + " nelle impostazioni.");
  }
  return {};
}

}  // namespace tvx

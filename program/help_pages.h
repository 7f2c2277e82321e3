#pragma once
// The five help pages, stored as the program keeps its text records: one after another at a
// fixed stride, each a 4-byte header (width and line count, 16-bit little-endian) and 8 lines
// of 48 characters padded with blanks.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tvx {

inline constexpr uint16_t kHelpPageCount = 5;
inline constexpr uint16_t kHelpWidth = 48;
inline constexpr uint16_t kHelpLines = 8;
inline constexpr size_t kHelpHeaderBytes = 4;
// NOLINTNEXTLINE(bugprone-implicit-widening-of-multiplication-result): constant, cannot overflow
inline constexpr size_t kHelpPageStride = kHelpHeaderBytes + kHelpWidth * kHelpLines;  // 388

namespace help_detail {

inline constexpr std::string_view kLines[kHelpPageCount * kHelpLines] = {
    // page 1
    "FUNZIONI PRINCIPALI",
    "(1) \"UTENTE\" - Crea e seleziona il file per la",
    "registrazione dei dati del paziente.",
    "* INPUT: Codice accesso ai dati del paziente,",
    "         nominativo e directory dei dati",
    "* LISTA: Elenco dei nominativi per selezione",
    "* SET DATA: Settaggio della data/ora di sistema",
    "Usa \"PgDn\" per cambio pagina                P.1",
    // page 2
    "(2)\"MISURA\" --   Misurazione della pressione",
    "                 e delle pulsazioni.",
    "* START - Inizia le operazioni di misurazione.",
    "* RANGE - Fissa i  limiti  dell'intervallo di",
    "           misurazione della pressione.",
    "* AZZERAMENTO - Settaggio della pressione zero.",
    "(3)\"SALVA\"- Salva su file i dati di misurazione",
    "Usa \"PgUp\" o \"PgDn\" per cambio pagina       P.2",
    // page 3
    "(4) \"TREND\" - Mostra l'andamento nel tempo dei",
    "     dati  sulle pulsazioni e  sulla  pressione",
    "    rilevati  sul soggetto selezionato.",
    "* RECUPERO - Mostra il tracciato originale",
    "  della misurazione selezionata da cursore.",
    "(5) \"REGISTRA\" - Registrazione ed aggiornamento",
    "                 dei dati medici del soggetto.",
    "Usa \"PgUp\" o \"PgDn\" per cambio pagina       P.3",
    // page 4
    "(6) \"Q-USCITA\" - Uscita dal programma in DOS.",
    "***********************************************",
    "TASTI IMPORTANTI",
    "   \"F1\" -- chiama l'HELP del MENU' PRINCIPALE",
    "     Ctrl-\"P\" - Stampa dei grafici relativi alle",
    "   misurazioni, ai trend e  alle  tabelle  dei",
    "   dati clinici dei soggetti prescelti.",
    "Usa \"PgUp\" o \"PgDn\" per cambio pagina       P.4",
    // page 5
    "   \"ESC\" -- Ritorno alla schermata precedente",
    "   oppure uscita dal programma",
    "***********************************************",
    "I TASTI CURSORE VERTICALI E ALTRI TASTI :",
    "per chiamare una funzione  da menu',premete il",
    " tasto  relativo  alla \"lettera iniziale\"  della",
    "opzione oppure utilizzate i tasti  cursore.",
    "Usa \"PgUp\" per cambio pagina                P.5",
};

constexpr std::array<uint8_t, kHelpPageCount * kHelpPageStride> BuildPages() {
  std::array<uint8_t, kHelpPageCount * kHelpPageStride> bytes{};
  for (size_t page = 0; page < kHelpPageCount; ++page) {
    uint8_t* record = bytes.data() + page * kHelpPageStride;
    record[0] = static_cast<uint8_t>(kHelpWidth & 0xFF);
    record[1] = static_cast<uint8_t>(kHelpWidth >> 8);
    record[2] = static_cast<uint8_t>(kHelpLines & 0xFF);
    record[3] = static_cast<uint8_t>(kHelpLines >> 8);
    for (size_t line = 0; line < kHelpLines; ++line) {
      const std::string_view text = kLines[page * kHelpLines + line];
      uint8_t* row = record + kHelpHeaderBytes + line * kHelpWidth;
      for (size_t i = 0; i < kHelpWidth; ++i) row[i] = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
    }
  }
  return bytes;
}

constexpr bool LinesFit() {
  for (std::string_view line : kLines) {
    if (line.size() > kHelpWidth || line.find('&') != std::string_view::npos) return false;
  }
  return true;
}
static_assert(LinesFit(), "a help line is wider than its page or holds the end mark");

}  // namespace help_detail

inline constexpr std::array<uint8_t, kHelpPageCount* kHelpPageStride> kHelpPages = help_detail::BuildPages();

// Page `page` (0-4) in the text convention of the screen layer: its 8 rows, blanks kept, each
// ended by "&". The stored rows are full 48-character cells with no room for the end mark (two
// lines use all 48), so the mark is added here; trailing blanks draw nothing.
std::string HelpPageText(uint16_t page);

}  // namespace tvx

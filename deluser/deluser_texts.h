#pragma once
// The screen of deluser: 80 x 25 colour text, white on blue unless a window says otherwise;
// rows and columns from 0.
#include <cstdint>
#include <string_view>

namespace tvx::deluser {

inline constexpr uint8_t kAttr = 0x17;        // white on blue
inline constexpr uint8_t kWindowAttr = 0x10;  // the blank of the two windows
inline constexpr uint8_t kShade = 0xB1;       // the background's shading character

inline constexpr int kShadeTop = 1, kShadeLeft = 1, kShadeBottom = 23, kShadeRight = 78;
inline constexpr int kOuterTop = 0, kOuterLeft = 0, kOuterBottom = 24, kOuterRight = 79;

inline constexpr int kBannerTop = 2, kBannerLeft = 7, kBannerBottom = 6, kBannerRight = 71;
inline constexpr int kBannerRow = 3, kBannerColumn = 8;
inline constexpr std::string_view kBanner[] = {
    "               Tensiovex Utility Versione 2.00                 ",
    "Questa Utility Vi permette di cancellare gli Utenti dalla lista",
};

inline constexpr int kWorkTop = 10, kWorkLeft = 10, kWorkBottom = 16, kWorkRight = 68;
inline constexpr int kPromptColumn = 11;
inline constexpr int kPromptRow = 11;  // then rows 12 and 13, the code line
inline constexpr std::string_view kPrompt = "Inserite il Codice dell'Utente che desiderate cancellare.";
inline constexpr std::string_view kPromptBlank = "                                                         ";
inline constexpr int kCodeRow = 13;
inline constexpr std::string_view kCodeLabel = "Codice Utente : ";
inline constexpr int kCodeColumn = 27;  // right after the label; the name goes here too
inline constexpr std::string_view kNameLabel = "Nome Utente : ";

inline constexpr int kKeyRow = 15, kKeyColumn = 11;
inline constexpr std::string_view kEscHint = "* ESC : Uscita al DOS";
inline constexpr std::string_view kContinue = "Premete un tasto per continuare o Esc per terminare.";
inline constexpr std::string_view kAnother = "Volete rimuovere un altro Codice (s/n)?             ";
inline constexpr std::string_view kConfirm = "Confermate la cancellazione (s/n)?                  ";

inline constexpr int kResultRow = 18, kResultColumn = 19;
inline constexpr std::string_view kNoSuchCode = "Codice Utente inesistente.   ";
inline constexpr std::string_view kDeleted = "Codice Utente cancellato.";
// Deleted, but the disk reported an error when the new list was flushed: the user is gone all
// the same, though a power cut might still bring the old list back.
inline constexpr std::string_view kDeletedDiskError = "Cancellato, ma il disco ha segnalato un errore.";
// A list that another workstation held, or that could not be written: nothing was changed.
inline constexpr std::string_view kListBusy = "Lista utenti in uso da un'altra postazione.";
inline constexpr std::string_view kListNotWritten = "Errore di scrittura: lista utenti invariata.";

}  // namespace tvx::deluser

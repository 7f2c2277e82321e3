#pragma once
// The texts and boxes of the user menu and of saving, exactly as the program shows them.
#include <string_view>

#include "screen/widgets.h"

namespace tvx::user_texts {

inline constexpr MenuBar kUserMenu{4, " Input  & Lista  &Set Data&  Esc   &"};
inline constexpr std::string_view kHintLine = "   \"ESC\" -- Ritorno alla schermata precedente  &";
inline constexpr std::string_view kConfirmLine = "Confermi ? (S/N) S        &";
inline constexpr std::string_view kNamePrefix = " Name : ";

inline constexpr TextBlock kCodeDialog{29, 3,
                                       "Digita il codice di accesso.&                            &Codice :   "
                                       "                      (0-9 o A-Z)&"};
inline constexpr TextBlock kNameDialog{
    29, 3, "Selezione dell'utente      &                            &   Nome   :                 &"};
inline constexpr TextBlock kDirectoryDialog{
    41, 5, "La directory attualmente in uso &per questo utente e'      &&&La vuoi cambiare ? (S/N) N    &"};
inline constexpr TextBlock kUserLimitBox{
    45, 4,
    "Input Vietato! Gli utenti sono gia' 25!&Tensiovex Versione 2.20  (Italian) &Il programma gestisce fino "
    "a 25 utenti&Premete un tasto ! &"};
inline constexpr TextBlock kWrongCodeBox{28, 2, "Codice ignoto!  Riprova!   &Un tasto per proseguire.   &"};
inline constexpr TextBlock kDriveErrorBox{
    29, 3, "ERRORE! DISCO non pronto.   &                            &Premete un tasto!           &"};
inline constexpr TextBlock kWriteProtectedBox{
    29, 3, "ERRORE! Protezione scrittura&                            &su disco. Premete un tasto! &"};
inline constexpr TextBlock kTimeDialog{18, 4, "Sono le ore      &Nuovo orario:    &&\"ESC\" per proseguire&"};
inline constexpr TextBlock kDateDialog{
    28, 4, "La data attuale e'        &La nuova data (mm-gg-aa):  &&\"ESC\" per proseguire       &"};
// On the empty third line of the time and date dialogs when they are shown again after a
// refused entry.
inline constexpr std::string_view kTimeRefused = "Orario non valido!  Riprova!&";
inline constexpr std::string_view kDateRefused = "Data non valida!  Riprova!&";

// Asked before a user is chosen while the measurement in memory is not saved yet (a selection
// would otherwise drop it).
inline constexpr TextBlock kHeldMeasurementBox{
    39, 3, "Attenzione! Misura non salvata.&La vuoi tenere per l'utente che&sceglierai ? (S/N)&"};

inline constexpr TextBlock kNoUserBox{
    44, 3, "Devi prima selezionare o inserire&il nome di un utente.&Premete un tasto&"};
inline constexpr TextBlock kAlreadySavedBox{
    29, 3, "  Dati gia' salvati.       &                            &Premete un tasto ! &"};
inline constexpr TextBlock kNothingToSaveBox{
    29, 3, "Nessun dato da salvare !!!&                          &Premete un tasto ! &"};
inline constexpr TextBlock kSaveQuestionBox{35, 3,
                                            "Siete sicuri che l'utente scelto e&la data/ora di sistema siano "
                                            "quelli& corretti ? (S/N)                  &"};
inline constexpr TextBlock kUsageLimitBox{39, 4,
                                          "E' stato raggiunto il limite d'uso.&Crea una nuova directory&o "
                                          "usa un altro disco per salvare&la prossima misura.&"};
// Boxes of the shared data folder and of files that refuse a change, in the style of the two
// disk boxes above.
inline constexpr TextBlock kBusyBox{
    29, 3, "ERRORE! Archivio in uso da  &un'altra postazione.        &Premete un tasto!           &"};
inline constexpr TextBlock kTableNotUpdatedBox{
    29, 3, "ERRORE! Tabella clinica     &non aggiornata.             &Premete un tasto!           &"};
// A change that is in place, but whose flush the disk answered with an error: it is made (every
// reading sees it) and the user is told that the disk reported an error, since a power cut might
// still undo it. "Saved, but the disk reported an error", worded and laid out like the boxes
// above.
inline constexpr TextBlock kSavedDiskErrorBox{
    29, 3, "ATTENZIONE! Salvato, ma il  &disco ha segnalato un errore&Premete un tasto!           &"};
inline constexpr TextBlock kListNotWrittenBox{
    33, 2, "Errore ! Disco pieno o difettoso&  Un tasto per proseguire!       &"};

inline constexpr std::string_view kSaving = "  Salvataggio in corso.&";
inline constexpr std::string_view kSaved = "  Salvataggio O.K.&";
inline constexpr std::string_view kDiskFailure = "Errore ! Disco pieno o difettoso&";
inline constexpr std::string_view kPressKeyToGoOn = "  Un tasto per proseguire!&";

}  // namespace tvx::user_texts

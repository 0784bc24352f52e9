/*
 * Pins the Italian text table down from two sides: as plain rows, set beside the English rows and
 * beside fixed wording, and as the live catalogue that GUITranslator serves after a language
 * switch. The ItalianTable tests read the table through a shared map of key to text and never
 * touch the translator. The CatalogueTest ones call SetLanguage or the table's own initialiser
 * first and then look keys up, so they depend on the catalogue state that those calls leave
 * behind. Most comparisons lie in helpers shared with other translations, and what is special to
 * Italian is passed in as exceptions, letters and words.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/text/catalogue_fixture.h"
#include "tests/text/translation_rules_esit.h"
#include "text/keys.h"

using Common::GUITranslator;
using namespace translation_rules;

namespace translation_it_test {

using translation_rules::rowsOf;

// Gives the tests one key-to-text map of the Italian table. The reference stays valid for the
// whole run and is const, so no test can change what a later one reads.
const Rows& italian() {
    // A function-local static is built on the first call only, so the table is converted once
    // however many tests ask for it, and not at all if none does.
    static const Rows rows = rowsOf(Common::TextTables::italian());
    return rows;
}

// Each place in text where the byte c stands.
std::vector<std::size_t> positionsOf(const std::string& text, unsigned char c) {
    // Positions come out in rising order, and the list is empty when the byte does not occur or
    // the text is empty. For "S\354" and 0xEC the result is the single position 1.
    std::vector<std::size_t> found;
    // The cast matters where plain char is signed: there the byte 0xEC reads as -20 and would
    // never equal the unsigned value 236, so each accent check below would pass without having
    // looked at anything.
    for (std::size_t pos = 0; pos < text.size(); ++pos)
        if (static_cast<unsigned char>(text[pos]) == c) found.push_back(pos);
    return found;
}

// Hands over the table itself and not italian(), so the check sees the entries as they stand
// before rowsOf turns them into a map by key.
TEST(ItalianTable, CarriesEachKeyOfTheSharedSetOnce) { expectSharedKeySet(Common::TextTables::italian()); }

// An empty row is still a row: the catalogue answers "" for it, whereas a key with no row at all
// comes back as its own name. Filling or emptying an Italian text therefore has to go with the
// same change in the English one.
TEST(ItalianTable, EmptyRowsAreExactlyTheKeysWhoseEnglishTextIsEmpty) { expectEmptyRowsAsEnglish(italian()); }

TEST(ItalianTable, PlaceholdersKeepTheEnglishDigitsAndNamesButForFourDeviceMessages) {
    // Each pair names a row and the placeholder its Italian text carries where the English row
    // does not settle it. Two of the four are also spelled out in full in
    // ParameterisedShortRowsReadAsStated, so changing one of those placeholders means changing
    // both tests.
    expectPlaceholdersAsEnglish(italian(), {{"STR_MSG_HARDWARE_HAS_OVERHEATED", "<0deviceid>"},
                                            {"STR_MSG_HARDWARE_IS_OVERHEATING", "<0deviceid>"},
                                            {"STR_MSG_TEMPERATURE_CRITICAL", "<0deviceid>"},
                                            {"STR_MSG_TEMPERATURE_WARNING", "<0deviceid>"}});
}

// Italian words may change freely, but the blanks at the edges of a text and its breaks belong to
// the layout taken from English. Tidying away a closing blank, as in "Nota: ", alters the text.
TEST(ItalianTable, BlanksLineBreaksAndTabsStandAsInTheEnglishRow) { expectBlanksAndBreaksAsEnglish(italian()); }

TEST(ItalianTable, EmptyLinesStandWhereTheEnglishRowHasThemButInTheSecurityNote) {
    // Walks the Italian rows and fetches the English one by key, so this relies on each Italian
    // key having an English row, which the key set test checks separately. The key is streamed
    // into the failure message to show which row is at fault.
    for (const auto& row : italian()) {
        // Left out of the general rule because its line breaks differ from the English ones; its
        // own layout is checked line by line after the loop.
        if (row.first == "STR_SECURITY_TEXT") continue;
        EXPECT_EQ(emptyLines(row.second), emptyLines(englishRows().at(row.first))) << row.first;
    }
    // The first item of the note is one line followed by an empty one; the English row wraps it.
    const std::vector<std::string> note = linesOf(italian().at("STR_SECURITY_TEXT"));
    // This has to be an ASSERT: it leaves the test when the count is wrong, so the indexes up to
    // note[7] below are never read past the end. The eight lines are two opening ones that are not
    // examined, then item 1, an empty line, items 2 and 3, and two empty lines.
    ASSERT_EQ(note.size(), 8u);
    // The three leading blanks and the number are part of the text, so the items keep their indent
    // when the note is shown.
    EXPECT_TRUE(startsWith(note[2], "   1. "));
    EXPECT_TRUE(note[3].empty());
    EXPECT_TRUE(startsWith(note[4], "   2. "));
    EXPECT_TRUE(startsWith(note[5], "   3. "));
    // Two empty entries at the end stand for the line breaks that close the note; dropping one
    // would shorten the list and already stop the test at the count.
    EXPECT_TRUE(note[6].empty() && note[7].empty());
}

TEST(ItalianTable, MarkupIsTheEnglishRowsTagsInOrderAndGrouping) { expectMarkupAsEnglish(italian()); }

TEST(ItalianTable, FailedSaveMessageKeepsItsTwelveLines) {
    expectCommandFailureLayout(italian().at("STR_COMMAND_FAILURE"));
}

// Texts are held as one byte per letter, so 0xE0 here is the same byte as \340 in the literals
// further down, 0xE8 is \350, 0xEC is \354, 0xC0 is \300 and 0xC8 is \310. A row saved as UTF-8
// would bring in the byte 0xC3, which is not in the list. A new accented letter has to be added
// here before a text may use it.
TEST(ItalianTable, TextsAreLatin1WithTheEightItalianLettersOnly) {
    // a e e i o u grave and acute as the language writes them, capital A and E grave
    expectLatin1Letters(italian(), {0xE0, 0xE8, 0xE9, 0xEC, 0xF2, 0xF9, 0xC0, 0xC8});
    // The list above says which letters may occur at all; this loop narrows down where three of
    // them, and runs of full stops, may stand.
    for (const auto& row : italian()) {
        const std::string& text = row.second;
        // i grave only in the word "Si" (yes), A grave only in the ZRCV status
        for (std::size_t pos : positionsOf(text, 0xEC)) {
            // The byte was found at pos, so once pos is 1 the text has at least two bytes, and
            // when its size is not 2 there is a third one to read. "S\354" alone passes, and so
            // does "S\354 " with more words after it, while the letter at the end of a longer
            // word, or a comma right after it, fails.
            EXPECT_TRUE(pos == 1 && text[0] == 'S' && (text.size() == 2 || text[2] == ' ')) << row.first;
        }
        // This only keeps the letter out of other rows. That the ZRCV row really contains it is
        // checked by its full text in GlossaryRowsReadAsStated.
        if (!positionsOf(text, 0xC0).empty()) {
            EXPECT_EQ(row.first, "ATTR_VALUE_STATUS_OK_ZRCV_MODE");
        }
        // E grave opens a sentence: at the start, after a full stop and a blank, after a tag or a line break
        for (std::size_t pos : positionsOf(text, 0xC8)) {
            // Everything ahead of the letter is cut out so that the endings can be tested as
            // strings. For "\310 necessario immettere" the position is 0 and the cut is empty,
            // which counts as the start of a sentence; after a comma and a blank none of the four
            // cases holds and the row fails.
            const std::string before = text.substr(0, pos);
            EXPECT_TRUE(before.empty() || endsWith(before, ". ") || endsWith(before, ">") || endsWith(before, "\n"))
                << row.first;
        }
        // Three full stops mark a running action, so "in corso..." passes, while a fourth one
        // added to close the sentence is refused.
        EXPECT_EQ(text.find("...."), std::string::npos) << row.first;
    }
}

TEST(ItalianTable, OnlyTheListedRowsCarryTheirEnglishText) {
    // Rows whose Italian text is meant to be the same as the English one: units, bus and RAID
    // names, "OK", "KDX", the bare line break and words that Italian borrows. Translating one of
    // them means taking it out of this list, and leaving a new row in English means adding it. A
    // row that is not named, such as ATTR_VALUE_RAID_1 with "RAID 1+0", has to differ from its
    // English text.
    const std::set<std::string> listed = {"ATTR_NAME_DEVICE_ID",
                                          "ATTR_NAME_SCSI_ID",
                                          "ATTR_NAME_WWN",
                                          "ATTR_VALUE_BUS_TYPE_EISA",
                                          "ATTR_VALUE_BUS_TYPE_IP",
                                          "ATTR_VALUE_BUS_TYPE_ISA",
                                          "ATTR_VALUE_BUS_TYPE_PCI",
                                          "ATTR_VALUE_BUS_TYPE_SCSI",
                                          "ATTR_VALUE_INTERFACE_SAS",
                                          "ATTR_VALUE_INTERFACE_SATA",
                                          "ATTR_VALUE_CACHE_SIZE_SHIFT_FACTOR_KB",
                                          "ATTR_VALUE_CACHE_SIZE_SHIFT_FACTOR_MB",
                                          "STR_KB",
                                          "STR_MB",
                                          "STR_GB",
                                          "STR_TB",
                                          "STR_UNITS_SECONDS",
                                          "GUI_LINK_SSP_SETTINGS",
                                          "ATTR_VALUE_TRANSFER_RATE_5_MB_PER_SEC",
                                          "ATTR_VALUE_TRANSFER_RATE_10_MB_PER_SEC",
                                          "ATTR_VALUE_TRANSFER_RATE_20_MB_PER_SEC",
                                          "ATTR_VALUE_TRANSFER_RATE_40_MB_PER_SEC",
                                          "ATTR_VALUE_TRANSFER_RATE_80_MB_PER_SEC",
                                          "ATTR_VALUE_TRANSFER_RATE_160_MB_PER_SEC",
                                          "ATTR_VALUE_TRANSFER_RATE_320_MB_PER_SEC",
                                          "ATTR_VALUE_TRANSFER_MODE_ULTRA_NARROW",
                                          "ATTR_VALUE_TRANSFER_MODE_ULTRA_WIDE",
                                          "ATTR_VALUE_RAID_0",
                                          "ATTR_VALUE_RAID_4",
                                          "ATTR_VALUE_RAID_5",
                                          "ATTR_VALUE_RAID_6",
                                          "ATTR_VALUE_STATUS_OK",
                                          "ATTR_VALUE_BATTERY_STATUS_OK",
                                          "ATTR_VALUE_CACHE_STATUS_OK",
                                          "ATTR_VALUE_FAN_STATUS_OK",
                                          "ATTR_VALUE_REDUNDANCY_STATUS_OK",
                                          "ATTR_VALUE_TEMPERATURE_STATUS_OK",
                                          "GUI_VALUE_STATUS_TYPE_OK",
                                          "STR_OK",
                                          "ATTR_NAME_ARRAY_NUMBER",
                                          "ATTR_VALUE_TYPE_ARRAY",
                                          "ATTR_NAME_CONTROLLER_NAME",
                                          "ATTR_VALUE_TYPE_ARRAY_CONTROLLER",
                                          "STR_PREFERRED_CTRL_1",
                                          "STR_PREFERRED_CTRL_2",
                                          "ATTR_NAME_SLOT",
                                          "GUI_ATTR_NAME_IO_SLOT",
                                          "ATTR_NAME_BOX",
                                          "ATTR_NAME_BUS",
                                          "ATTR_VALUE_BUS_MODE_DUPLEX",
                                          "ATTR_VALUE_BUS_MODE_SIMPLEX",
                                          "ATTR_VALUE_REDUNDANT_STATE_STANDBY",
                                          "ATTR_VALUE_TYPE_INITIATOR",
                                          "ATTR_VALUE_TYPE_MOD_ROOT",
                                          "STR_MOD_ROOT_SHORT_NAME",
                                          "HELP_RAID_CMP_MIRRORING",
                                          "STR_FILE",
                                          "ATTR_VALUE_STAMPED_NO",
                                          "STR_NO",
                                          "STR_KDX",
                                          "STR_ENDL"};
    // A set silently swallows a key written twice, so the count shows up a repeated entry: with 61
    // lines and one duplicate the size would be 60. It has to be changed together with the list.
    EXPECT_EQ(listed.size(), 61u);
    // This row is equal in both languages too, but its text, "Slot <0location>", takes a value, so
    // it is kept apart from the 61 plain rows and their count. The set handed on holds 62 keys.
    std::set<std::string> allowed = {"STR_SLOT_LOCATION"};
    // The key added first is not among the listed ones, so the insertions only add to it and none
    // is lost as a duplicate.
    for (const std::string& key : listed) allowed.insert(key);
    expectEqualToEnglishExactly(italian(), allowed);
}

// Fixes the wording of the basic terms, byte for byte. Terms that look alike may differ on purpose
// between rows: the drive cage is "Custodia unit\340" as a type but "Gabbia unit\340" in
// STR_DRIVE_CAGE, so a search and replace over the table would break this test.
TEST(ItalianTable, GlossaryRowsReadAsStated) {
    // The accents are octal escapes, which end after three digits at the latest, so the text that
    // follows cannot be drawn into them. The last twelve rows end in a blank that belongs to the
    // text: "Espandi array" and "Espandi array " are two different rows here, told apart by that
    // blank alone.
    expectRows(italian(), {
                              {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", "Controller"},
                              {"STR_CONTROLLERS", "Controller"},
                              {"ATTR_VALUE_TYPE_ARRAY", "Array"},
                              {"STR_ARRAYS", "Array"},
                              {"ATTR_VALUE_TYPE_LOGICAL_DRIVE", "Unit\340 logica"},
                              {"STR_LOGICAL_DRIVES", "Unit\340 logiche"},
                              {"ATTR_VALUE_TYPE_PHYSICAL_DRIVE", "Unit\340 fisica"},
                              {"ASSOCIATION_SPARE_DRIVE", "Unit\340 di riserva"},
                              {"ATTR_VALUE_DRIVE_TYPE_SPARE", "Riserva"},
                              {"ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE", "Unit\340 non assegnata"},
                              {"ATTR_VALUE_DRIVE_TYPE_UNASSIGNED", "Non assegnato"},
                              {"ATTR_VALUE_TYPE_STORAGE_ENCLOSURE", "Chassis di archiviazione"},
                              {"ATTR_VALUE_TYPE_STORAGE_SYSTEM", "Sistema di archiviazione"},
                              {"ATTR_VALUE_TYPE_DRIVE_CAGE", "Custodia unit\340"},
                              {"STR_DRIVE_CAGE", "Gabbia unit\340"},
                              {"ATTR_NAME_BAY", "Alloggiamento"},
                              {"ATTR_NAME_ARRAY_ACCELERATOR", "Acceleratore di array"},
                              {"ATTR_NAME_STATUS", "Stato"},
                              {"ATTR_VALUE_STATUS_OK", "OK"},
                              {"ATTR_VALUE_STATUS_FAILED", "Non riuscito"},
                              {"ATTR_VALUE_STATUS_FAILURE", "Errore"},
                              {"ATTR_VALUE_STATUS_DEGRADED", "Ridotto"},
                              {"ATTR_VALUE_STATUS_REBUILDING", "Ricostruzione in corso"},
                              {"ATTR_VALUE_STATUS_INTERIM_RECOVERY", "Modalit\340 recupero provvisoria"},
                              {"ATTR_VALUE_STATUS_PREDICTIVE_FAILURE", "Errore previsto"},
                              {"ATTR_VALUE_STATUS_OFFLINE", "Non in linea"},
                              {"ATTR_NAME_RAID", "Tolleranza di errore"},
                              {"ATTR_VALUE_RAID_6", "RAID 6 (PKW)"},
                              {"HELP_RAID_CMP_STRIPING", "Striping (nessuna tolleranza di errore)"},
                              {"ATTR_NAME_STRIPE_SIZE", "Dimensione di stripe"},
                              {"STR_YES", "S\354"},
                              {"ATTR_VALUE_CACHE_HAS_BBWC_TRUE", "Vero"},
                              {"ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED", "Abilitato"},
                              {"ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED", "Disabilitato"},
                              {"ATTR_VALUE_REBUILD_PRIORITY_MEDIUM", "Medio"},
                              {"ATTR_VALUE_CACHE_RATIO_25_75", "25% lettura / 75% scrittura"},
                              {"OPERATION_WRITE_CREATE_LOGICAL_DRIVE", "Crea unit\340 logica"},
                              {"OPERATION_WRITE_EXPAND_ARRAY", "Espandi array"},
                              {"OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE", "Migra dimensione di stripe/RAID"},
                              {"OPERATION_WRITE_FLASH_ARRAY_CONTROLLER_FIRMWARE", "Aggiorna firmware"},
                              {"STR_SAVING", "Salvataggio configurazione in corso..."},
                              {"STR_UNKNOWN_CTRL", "Controller sconosciuto"},
                              {"ATTR_VALUE_RAID_1", "RAID 1+0"},
                              {"ATTR_VALUE_STATUS_OK_ZRCV_MODE", "MODALIT\300 ZRCV OK"},
                              {"ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE", "Esecuzione non raggiungibile"},
                              {"ATTR_NAME_DUPLEX_LOCATION", "Posizione duplex"},
                              {"ATTR_VALUE_DUPLEX_LOCATION_TOP", "Duplex superiore"},
                              {"ATTR_VALUE_DUPLEX_LOCATION_BOTTOM", "Duplex inferiore"},
                              {"ATTR_VALUE_BUS_TYPE_FIBRE", "Fibre"},
                              {"STR_BACK", "Parte posteriore"},
                              {"STR_DIAG_WELCOME", "Diagnostica"},
                              {"STR_OP_HINT_WRITE_CLEAR_CONFIGURATION", "Reimposta configurazione controller"},
                              {"ATTR_NAME_BATTERY_PACK_COUNT", "Conteggio unit\340 batterie "},
                              {"GUI_LINK_ADD_CAPACITY_SETTINGS", "Espandi array "},
                              {"OPERATION_MODE", "Modalit\340 operazione: "},
                              {"STR_CONFIRM", "Conferma "},
                              {"STR_NOTE", "Nota: "},
                              {"STR_OPERATION_MODE", "Modalit\340 operazione: "},
                              {"STR_PREDICTIVE_FAILURE_IN_PARA", "(Errore previsto) "},
                              {"STR_SHOW", "Mostra "},
                              {"STR_SYSTEM_OPTIONS", "Opzioni di sistema per "},
                              {"STR_UNASSIGNED_DRIVE", "Non assegnato "},
                              {"STR_VIEW", "Visualizza come "},
                              {"STR_VIEW_MANAGE_SELECT", "Visualizza "},
                          });
}

// Compares the raw texts, with the placeholders still in them. The digit after the opening bracket
// selects the value and the word behind it is only compared as text here, so both have to match
// the table.
TEST(ItalianTable, ParameterisedShortRowsReadAsStated) {
    // Long texts are split into neighbouring literals that the compiler joins, so a blank at the
    // end of a piece is the gap between two words. OPERATION_FAILURE and STR_OPERATION_FAILURE
    // carry the same text and have to be edited together. Spacing is compared exactly as well, for
    // instance the blank before the last full stop of STR_INVALID_TEXT_LENGTH.
    expectRows(
        italian(),
        {
            {"STR_ARRAY_NAME", "<0type> Array <1id>"},
            {"STR_ARRAY_NAME_WITH_SPARE", "<0type> Array <1id> con unit\340 di riserva"},
            {"STR_ARRAY_SHORT_NAME", "Array <0id>"},
            {"STR_LDRIVE_NAME", "Unit\340 logica <0id> (<1size>, <2raid>)"},
            {"STR_LDRIVE_SHORT_NAME", "Unit\340 logica <0id>"},
            {"STR_LDRIVE_SELECT_RAID_TYPE", "Unit\340 logica <0id> - Seleziona tipo RAID"},
            {"STR_LDRIVE_STATUS_DRIVE_IMPROPERLY_CONNECTED",
             "Unit\340 logica <0id> (<1size>, <2raid>, Un'unit\340 fisica non \350 collegata correttamente)"},
            {"STR_LDRIVE_STATUS_EXPAND", "Unit\340 logica <0id> (<1size>, <2raid>, Espansione di <3status>)"},
            {"STR_LDRIVE_STATUS_FAILED", "Unit\340 logica <0id> (<1size>, <2raid>, Errore)"},
            {"STR_LDRIVE_STATUS_HARDWARE_IS_OVERHEATING",
             "Unit\340 logica <0id> (<1size>, <2raid>, Surriscaldamento hardware)"},
            {"STR_LDRIVE_STATUS_INTERIM_RECOVERY", "Unit\340 logica <0id> (<1size>, <2raid>, Recupero provvisorio)"},
            {"STR_LDRIVE_STATUS_NOT_AVAILABLE", "Unit\340 logica <0id> (<1size>, <2raid>, Non disponibile)"},
            {"STR_LDRIVE_STATUS_NOT_CONFIGURED", "Unit\340 logica <0id> (<1size>, <2raid>, Non configurato)"},
            {"STR_LDRIVE_STATUS_QUEUED_FOR_EXPANSION",
             "Unit\340 logica <0id> (<1size>, <2raid>, In attesa dell'espansione)"},
            {"STR_LDRIVE_STATUS_QUEUED_FOR_REBUILD",
             "Unit\340 logica <0id> (<1size>, <2raid>, In attesa della ricostruzione)"},
            {"STR_LDRIVE_STATUS_READY_FOR_RECOVERY",
             "Unit\340 logica <0id> (<1size>, <2raid>, Pronta per il recupero)"},
            {"STR_LDRIVE_STATUS_REBUILD", "Unit\340 logica <0id> (<1size>, <2raid>, Ricostruzione di <3status>)"},
            {"STR_LDRIVE_STATUS_WRONG_DRIVE_REPLACED",
             "Unit\340 logica <0id> (<1size>, <2raid>, Sostituita unit\340 fisica errata)"},
            {"STR_PDRIVE_NAME", "Unit\340 <0size> <1type> nella posizione <2phydrivelocation>"},
            {"STR_PDRIVE_NAME_ACTIVE_SPARE",
             "Unit\340 <0size> <1type> nella posizione <2phydrivelocation> (unit\340 di riserva attiva)"},
            {"STR_PDRIVE_NAME_SPARE",
             "Unit\340 <0size> <1type> nella posizione <2phydrivelocation> (unit\340 di riserva)"},
            {"STR_PDRIVE_NAME_UNASSIGNED",
             "Unit\340 <0size> <1type> non assegnata nella posizione <2phydrivelocation>"},
            {"STR_UNUSED_SPACE_NAME", "Spazio inutilizzato, <0size>"},
            {"STR_BOX_BAY", "Box <0box>: Alloggiamento <1bay>"},
            {"STR_PORT_BOX_BAY", "Porta <0port> :Box <1box> : Alloggiamento <2bay>"},
            {"STR_PORT_ID", "Porta <0port> : ID SCSI <1id>"},
            {"STR_SLOT_LOCATION", "Slot <0location>"},
            {"STR_DRIVE_CAGE_NAME", "Gabbia unit\340 (<0location>)"},
            {"STR_TDRIVE_NAME", "Dispositivo a nastro nella posizione <0location>"},
            {"STR_CONTROLLER_NAME_LOCATION", "<0controller> <1location>"},
            {"STR_STORAGE_ENCLOSURE", "Chassis di archiviazione <0BoxNumber>"},
            {"STR_STORAGE_SYSTEM_NAME", "Sistema di archiviazione <0chassisname>"},
            {"STR_RESYNC_ARRAY_LABEL", "Selezionare l'array con cui eseguire il mirroring di <0array>"},
            {"STR_STEP", "Passaggio <0number>: "},
            {"STR_NOTE_SURFACE_SCAN_DELAY", "Intervallo valido: <0min> - <1max> secondi"},
            {"STR_INVALID_FILE_PATH",
             "Gli unici caratteri consentiti nel campo \"<0fieldname>\" sono:\na-z A-Z 0-9 - _ : . \\ /"},
            {"STR_INVALID_TEXT",
             "Gli unici caratteri consentiti nel campo \"<0fieldname>\" sono:\na-z A-Z 0-9 - _ : ."},
            {"STR_INVALID_NUMERIC",
             "Il valore immesso nel campo \"<0fieldname>\" deve essere un numero intero compreso tra <1min> e <2max>."},
            {"STR_INVALID_SIZE", "La dimensione deve essere compresa tra <0min> e <1max>."},
            {"STR_INVALID_TEXT_LENGTH",
             "\310 necessario immettere almeno <0num> carattere/i nel campo \"<1fieldname>\" ."},
            {"STR_MSG_DEVICE_OK", "<0deviceid> funziona correttamente."},
            {"STR_MSG_DEVICE_FAILED", "Errore di <0deviceid>."},
            {"STR_MSG_DEVICE_DISABLED", "<0deviceid> \350 attualmente disabilitato."},
            {"STR_MSG_DEVICE_NOT_CONFIGURED", "<0deviceid> non configurato."},
            {"STR_MSG_NOT_AVAILABLE", "<0device> non disponibile."},
            {"STR_MSG_PREDICITIVE_FAILURE", "Si prevede che si verifichi un errore di <0deviceid>."},
            {"STR_MSG_QUEUED_FOR_EXPANSION", "<0deviceid> \350 in attesa dell'espansione."},
            {"STR_MSG_LDRIVE_READY_FOR_RECOVERY", "<0deviceid> \350 in attesa della ricostruzione."},
            {"STR_MSG_HARDWARE_HAS_OVERHEATED", "Surriscaldamento di <0deviceid>."},
            {"STR_MSG_HARDWARE_IS_OVERHEATING", "<0deviceid> si sta surriscaldando."},
            {"STR_MSG_BAD_REDUNDANCY_PATH", "Errore del percorso di ridondanza di <0ctrl>. "},
            {"STR_MSG_CONTROLLER_REDUNDANCY_PROBLEM",
             "Si \350 verificato un problema di ridondanza con <0deviceid>. Per informazioni dettagliate, controllare "
             "lo stato della ridondanza."},
            {"STR_MSG_REDUNDANCY_SECONDARY_STANDBY",
             "<0deviceid> funziona correttamente come controller di standby ridondante."},
            {"STR_MSG_CACHE_DISABLED",
             "La cache per <0deviceid> \350 disabilitata. Le operazioni dell'acceleratore di array quali espansione, "
             "estensione e migrazione sono disabilitate."},
            {"STR_MSG_CACHE_NOT_CONFIGURED", "La cache per <0deviceid> non \350 configurata."},
            {"STR_MSG_CACHE_PROBLEM",
             "Si sono verificati problemi con la cache di <0deviceid>. Per informazioni dettagliate, controllare lo "
             "stato della cache."},
            {"STR_MSG_FAN_DEGRADED",
             "<0device> presenta un modulo ventola danneggiato. Sostituirlo per garantire il raffreddamento corretto "
             "del chassis di archiviazione."},
            {"STR_MSG_FAN_FAILURE",
             "Entrambi i moduli ventola di <0device> sono danneggiati. Sostituirli per garantire il raffreddamento "
             "corretto del chassis di archiviazione."},
            {"OPERATION_FAILURE",
             "Errore nell'operazione\n\nL'operazione non \350 stata completata "
             "correttamente.\n<0errorDesc>\n\nDispositivo: <1deviceid>\nOperazione: <2operationid>\nCodice "
             "dell'errore: <3errorcode>"},
            {"STR_OPERATION_FAILURE",
             "Errore nell'operazione\n\nL'operazione non \350 stata completata "
             "correttamente.\n<0errorDesc>\n\nDispositivo: <1deviceid>\nOperazione: <2operationid>\nCodice "
             "dell'errore: <3errorcode>"},
        });
}

// Holds single rows that settle a choice of wording, such as which words stay in English and where
// a capital stands. Several keys share one text, for example both delete operations read
// "Elimina", and each key is still checked by itself.
TEST(ItalianTable, RowsTheConventionsQuoteReadAsStated) {
    // Marks inside a text count as part of it: the ampersand in "&locale" and the "<BR>" in
    // STR_LABEL_SPARE are compared like any letter.
    expectRows(
        italian(),
        {
            {"STR_KDX", "KDX"},
            {"HELP_KDX_HELP", "Guida di KDX"},
            {"STR_KDX_HELP", "Guida di KDX"},
            {"STR_EXIT_KDX", "Esci da KDX"},
            {"STR_MSG_NO_CTRLS_DETECTED", "KDX non ha rilevato controller supportati nel sistema."},
            {"STR_KDX_NOT_ADMIN", "\310 necessario eseguire l'accesso come amministratore per eseguire Kadex."},
            {"ATTR_VALUE_CACHE_STATE_DISABLED_RUN_RXD", "Cache disabilitata; per ulteriori dettagli, eseguire RXD."},
            {"ATTR_NAME_IS_PKW_SUPPORTED", "Supporto PKW"},
            {"STR_LABEL_SPARE", "Unit\340<BR>di riserva"},
            {"STR_RUN_LOCAL", "Modalit\340 applicazione &locale"},
            {"STR_RUN_REMOTE", "Modalit\340 servizio &remoto"},
            {"ATTR_NAME_BOX_NAME", "Nome telaio"},
            {"ATTR_NAME_CHASSIS_SERIAL_NUMBER", "Numero di serie telaio"},
            {"ATTR_NAME_CONTROLLER_SERIAL_NUMBER", "Numero di serie controller"},
            {"ATTR_NAME_CACHE_SIZE_READ", "Dimensione cache di lettura"},
            {"ATTR_NAME_BUS_MODE", "Modalit\340 Bus"},
            {"ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE", "Modalit\340 Path preferita"},
            {"ATTR_VALUE_TRANSFER_MODE_ASYNC_NARROW", "Asincrona Narrow"},
            {"GUI_LINK_CREATE_ARRAY_ADVANCED", "Avanzate: Seleziona manualmente dispositivi per nuovo array"},
            {"STR_BLOCKS", "BLOCCHI"},
            {"OPERATION_WRITE_DELETE_ARRAY", "Elimina"},
            {"OPERATION_WRITE_DELETE_LOGICAL_DRIVE", "Elimina"},
            {"OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR", "Impostazioni acceleratore di array"},
            {"OPERATION_WRITE_MANAGE_SPARE_DRIVE", "Gestione unit\340 di riserva"},
            {"OPERATION_WRITE_JOIN_ARRAY", "Nuovo mirroring di array"},
            {"STR_LOADING", "Caricamento in corso..."},
            {"STR_PLEASE_WAIT", "Attendere..."},
        });
    // Only the opening is fixed here, so the rest of the title can change without touching this
    // test.
    EXPECT_TRUE(startsWith(italian().at("STR_KDXXE_TITLE"), "Kadex, "));
    EXPECT_TRUE(startsWith(italian().at("STR_CONTROLLER_VIRNAX_JET"), "Controller "));
    // The expected ending is taken from the English row of the controller name, not written out,
    // so the two rows cannot drift apart: if that name changes, the Italian text must end in the
    // new one. The added blank makes sure the name stands as a separate word after what precedes
    // it.
    EXPECT_TRUE(endsWith(italian().at("STR_CONTROLLER_VIRNAX_JET"),
                         " " + englishRows().at("ATTR_VALUE_CONTROLLER_NAME_VIRNAX_JET")));
}

TEST(ItalianTable, ValuesFollowTheWordRulesOfTheirKinds) {
    // These are the building blocks of the value rows, blanks included. "lettura", " / " and
    // "scrittura" come together in "25% lettura / 75% scrittura", and "Cache disabilitata; " opens
    // the row ATTR_VALUE_CACHE_STATE_DISABLED_RUN_RXD.
    expectValueWords(italian(), {"Vero", "Falso", "OK", "lettura", " / ", "scrittura", "Cache disabilitata; "});
    // Groups keys by the one word they must all show, so that a level or state reads the same
    // wherever it appears. Changing "Medio" in one row means changing it in all five of its group.
    // "Controller" and "Array" each cover a type row and the plural row, as the Italian word is
    // the same for both.
    expectWords(italian(),
                {
                    {"Alto",
                     {"ATTR_VALUE_EXPAND_PRIORITY_HIGH", "ATTR_VALUE_REBUILD_PRIORITY_HIGH",
                      "STR_VALUE_FAULT_TOLERANCE_HIGH", "STR_VALUE_PERFORMACE_HIGH", "STR_HIGH"}},
                    {"Medio",
                     {"ATTR_VALUE_EXPAND_PRIORITY_MEDIUM", "ATTR_VALUE_REBUILD_PRIORITY_MEDIUM",
                      "STR_VALUE_FAULT_TOLERANCE_MEDIUM", "STR_VALUE_PERFORMACE_MEDIUM", "STR_MEDIUM"}},
                    {"Basso",
                     {"ATTR_VALUE_EXPAND_PRIORITY_LOW", "ATTR_VALUE_REBUILD_PRIORITY_LOW",
                      "STR_VALUE_FAULT_TOLERANCE_LOW", "STR_VALUE_PERFORMACE_LOW", "STR_LOW"}},
                    {"Nessuno", {"ATTR_VALUE_ACTION_NONE", "STR_NONE", "STR_VALUE_FAULT_TOLERANCE_NONE"}},
                    {"Abilitato",
                     {"ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED", "ATTR_VALUE_SSP_STATE_ENABLED",
                      "ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED"}},
                    {"Disabilitato",
                     {"ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED", "ATTR_VALUE_SSP_STATE_DISABLED",
                      "ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED", "ATTR_VALUE_CACHE_STATUS_DISABLED", "STR_DISABLED"}},
                    {"S\354", {"STR_YES", "ATTR_VALUE_STAMPED_YES"}},
                    {"Sconosciuto", {"ATTR_VALUE_INTERFACE_UNKNOWN", "ATTR_VALUE_LOCATION_UNKNOWN", "STR_UNKNOWN"}},
                    {"Controller", {"STR_CONTROLLERS", "ATTR_VALUE_TYPE_ARRAY_CONTROLLER"}},
                    {"Array", {"STR_ARRAYS", "ATTR_VALUE_TYPE_ARRAY"}},
                });
}

TEST(ItalianTable, ProgressMessagesEndInProgressAndThreeFullStops) {
    // The blank before "in corso..." is part of the ending, so some word has to come before it:
    // "Caricamento in corso..." passes. STR_PLEASE_WAIT is not in the list, as "Attendere..." ends
    // in the three full stops only. A new progress message has to be added here by hand to be
    // checked.
    for (const char* key : {"STR_CLEARING", "STR_DELETING", "STR_FLASHING", "STR_LOADING", "STR_MSG_RETRIEVING_DATA",
                            "STR_REFRESHING", "STR_RESETTING", "STR_SAVING", "STR_DIAG_GENERATING_REPORT"})
        EXPECT_TRUE(endsWith(italian().at(key), " in corso...")) << key;
}

TEST_F(CatalogueTest, ItalianSetLaysItsRowsOverTheEnglishOnes) {
    // The translator is reached through static calls, so the language chosen here is state of the
    // class and not of an object in this test; the lookups below read what this call built.
    GUITranslator::SetLanguage("it");
    const std::string logical = lookup(ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    // "Unit\340 logica" is 4 letters, 1 accented byte, 1 blank and 6 letters, 12 in all; with the
    // accent in UTF-8 it would be 13. The ASSERT also guards the read of logical[4].
    ASSERT_EQ(logical.size(), 12u);
    EXPECT_EQ(static_cast<unsigned char>(logical[4]), 0xE0);
    const std::string yes = lookup(STR_YES);
    // Two bytes mean the accent is still a single one after passing through the catalogue; the
    // test stops here otherwise, before both bytes are read.
    ASSERT_EQ(yes.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(yes[0]), 0x53);
    EXPECT_EQ(static_cast<unsigned char>(yes[1]), 0xEC);
    EXPECT_EQ(lookup(ATTR_VALUE_STATUS_OK_ZRCV_MODE), "MODALIT\300 ZRCV OK");
    EXPECT_EQ(lookup(ATTR_VALUE_RAID_1), "RAID 1+0");
    // The Italian table has no row for this key, as the test on an empty catalogue shows, so this
    // text comes from the English rows underneath, while the line above reads an Italian row.
    EXPECT_EQ(lookup(ATTR_VALUE_RAID_10), "RAID 1+0");
    EXPECT_EQ(lookup(STR_UNASSIGNED_DRIVE), "Non assegnato ");
    // Rows made of white space, or closing with it, must come through the catalogue untrimmed.
    EXPECT_EQ(lookup(STR_ENDL), "\n");
    EXPECT_EQ(lookup(STR_KDX), "KDX");
    // The answer must be the empty text and not the name of the key, which is what a lookup gives
    // when there is no entry.
    EXPECT_EQ(lookup(ATTR_VALUE_TYPE_TAPE_DRIVE), "");
    // Names the encoding that the single-byte accents checked above are written in; the two have
    // to agree for the letters to be shown correctly.
    EXPECT_EQ(lookup(LANG_CHARSET), "iso-8859-1");
    // The lookups above are samples; this last step compares the catalogue with the English rows
    // after the Italian ones have been laid over them.
    expectCatalogueIsEnglishWithOverlay(italian());
}

TEST_F(CatalogueTest, ItalianSetTwiceRebuildsNothing) {
    GUITranslator::SetLanguage("it");
    // Plants a text that neither language contains. If the second SetLanguage rebuilt the
    // catalogue, the Italian "OK" would be back in its place, so the marker surviving proves that
    // choosing the current language again changes nothing.
    GUITranslator::AddString(STR_OK, "KDX marker");
    GUITranslator::SetLanguage("it");
    EXPECT_EQ(lookup(STR_OK), "KDX marker");
}

TEST_F(CatalogueTest, SwitchingBetweenSpanishItalianAndEnglishLeavesNoEarlierText) {
    // The order is the point: each switch starts from a catalogue filled by another language, and
    // the check after it would show a row that was left over.
    GUITranslator::SetLanguage("es");
    GUITranslator::SetLanguage("it");
    expectCatalogueIsEnglishWithOverlay(italian());
    GUITranslator::SetLanguage("es");
    expectCatalogueIsEnglishWithOverlay(rowsOf(Common::TextTables::spanish()));
    GUITranslator::SetLanguage("en");
    // With an empty overlay the expected catalogue is the English rows alone, so a single Spanish
    // or Italian text still in place makes this fail.
    expectCatalogueIsEnglishWithOverlay({});
    EXPECT_EQ(lookup(LANG_CHARSET), "iso-8859-1");
}

TEST_F(CatalogueTest, ItalianTableRunAloneOnAnEmptyCatalogueHoldsOnlyItsKeys) {
    // Calls the table's initialiser directly and so skips the English rows that SetLanguage lays
    // underneath. What the catalogue holds afterwards can only come from the Italian table.
    GUITranslator::InitializeTable_it();
    // The number of rows in the Italian table; adding or removing a key there means changing it
    // here.
    EXPECT_EQ(GUITranslator::entryCount(), 1068u);
    EXPECT_EQ(lookup(STR_YES), "S\354");
    // A key without an entry is answered with its own name, which shows that the Italian table
    // leaves this one to the English rows.
    EXPECT_EQ(lookup(ATTR_VALUE_RAID_10), "ATTR_VALUE_RAID_10");
}

TEST_F(CatalogueTest, ItalianParameterisedRowsFillTheirValuesInTheItalianOrder) {
    GUITranslator::SetLanguage("it");
    // Values are given in the order of the placeholder digits: "300 GB" goes to <0size>, "SAS" to
    // <1type> and "1I:1:2" to <2phydrivelocation>. A translation may therefore move a placeholder
    // within its sentence without any change to the callers, as long as the digit stays.
    EXPECT_EQ(filled(STR_PDRIVE_NAME, "300 GB", "SAS", "1I:1:2"), "Unit\340 300 GB SAS nella posizione 1I:1:2");
    EXPECT_EQ(filled(STR_INVALID_TEXT_LENGTH, "4", "Nome"),
              "\310 necessario immettere almeno 4 carattere/i nel campo \"Nome\" .");
    EXPECT_EQ(filled(STR_MSG_HARDWARE_HAS_OVERHEATED, "KDXC00001"), "Surriscaldamento di KDXC00001.");
    // The last argument is the line expected at the end of the message: the Italian label followed
    // by the code that replaces <3errorcode>.
    expectOperationErrorsFilled("Nessuna risposta", "Crea array", "Codice dell'errore: 0x80000004");
    // Tags use the same angle brackets as placeholders, so filling in a device name must leave
    // them standing.
    expectFillingKeepsMarkup(italian(), STR_MSG_CONTROLLER_NOT_PRESENT, "KDX Dessor 10");
    // "<hostname>" has no digit after the bracket, so it is text for the reader and not a
    // placeholder; the value passed in must not replace it.
    EXPECT_NE(filled(STR_RUN_REMOTE_DESC, "KDX0").find("http://<hostname>:2301"), std::string::npos);
}

}  // namespace translation_it_test

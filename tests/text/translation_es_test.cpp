/*
 * Checks the Spanish text table in two ways. The SpanishTable tests read it as plain rows, taken
 * once through spanish(), and compare keys, placeholders, blanks, markup, bytes and wording with
 * the English rows or with texts written out here. The CatalogueTest tests go through
 * GUITranslator instead: they choose a language or load the table directly, then look texts up or
 * fill in their parameters. That second group shares the translator's static state, so it depends
 * on the fixture's SetUp and on the order of the SetLanguage, AddString and lookup calls.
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

namespace translation_es_test {

using translation_rules::rowsOf;

// The rows come straight from the table, not from the translator's catalogue, so the language a
// CatalogueTest has chosen cannot change what the table tests see.
const Rows& spanish() {
    // Built on the first call and kept until the program ends, so the tests can hold references
    // into it, as the question test does with its row texts. It is const because the tests share
    // this one copy.
    static const Rows rows = rowsOf(Common::TextTables::spanish());
    return rows;
}

// The raw table goes in here, not spanish(). Rows is looked up by key with at(), so a key written
// twice in the table would no longer show up as two entries there.
TEST(SpanishTable, CarriesEachKeyOfTheSharedSetOnce) { expectSharedKeySet(Common::TextTables::spanish()); }

TEST(SpanishTable, EmptyRowsAreExactlyTheKeysWhoseEnglishTextIsEmpty) { expectEmptyRowsAsEnglish(spanish()); }

// The digit after "<" gives the position of the argument and the rest is a name. The four rows
// listed are the ones allowed to differ from the English placeholder, and the text beside each is
// what the Spanish row holds instead. A translator who renames a placeholder in another row has to
// extend this list.
TEST(SpanishTable, PlaceholdersKeepTheEnglishDigitsAndNamesButForFourDeviceMessages) {
    expectPlaceholdersAsEnglish(spanish(), {{"STR_MSG_HARDWARE_HAS_OVERHEATED", "<0deviceid>"},
                                            {"STR_MSG_HARDWARE_IS_OVERHEATING", "<0deviceid>"},
                                            {"STR_MSG_TEMPERATURE_CRITICAL", "<0deviceid>"},
                                            {"STR_MSG_TEMPERATURE_WARNING", "<0deviceid>"}});
}

TEST(SpanishTable, BlanksLineBreaksAndTabsStandAsInTheEnglishRow) { expectBlanksAndBreaksAsEnglish(spanish()); }

TEST(SpanishTable, MarkupIsTheEnglishRowsTagsInOrderAndGrouping) { expectMarkupAsEnglish(spanish()); }

TEST(SpanishTable, FailedSaveMessageKeepsItsTwelveLines) {
    // at() throws when the key is missing, which gtest reports as a failure of this test, so a
    // lost row cannot pass as an empty text.
    expectCommandFailureLayout(spanish().at("STR_COMMAND_FAILURE"));
}

// The expected bytes are single Latin-1 codes, so a row saved as UTF-8 would bring in lead bytes
// such as 0xC3, which are not in the set. A new text that needs another letter, for example u with
// diaeresis (0xFC) or a capital A acute (0xC1), fails until its code is added here.
TEST(SpanishTable, TextsAreLatin1WithTheNineSpanishCharactersOnly) {
    // inverted question mark, E and O acute capitals, a e i acute, n tilde, o u acute
    const std::set<unsigned char> letters = {0xBF, 0xC9, 0xD3, 0xE1, 0xE9, 0xED, 0xF1, 0xF3, 0xFA};
    expectLatin1Letters(spanish(), letters);
    // This loop looks from the table towards the set: a byte found in the rows must be one of the
    // nine. The cast to int makes a failure print the code as a number and not as a raw character.
    for (unsigned char c : highBytes(spanish())) EXPECT_EQ(letters.count(c), 1u) << int(c);
}

TEST(SpanishTable, OnlyTheListedRowsCarryTheirEnglishText) {
    // Most of these are abbreviations, units and words spelled alike in both languages. Several
    // are also pinned by text in other tests, such as ATTR_VALUE_TYPE_ARRAY as "Array" and
    // STR_ENDL as a bare line break, so changing one of those rows means changing both places.
    // STR_NO belongs here because "No" is the same word in both, while STR_NONE also reads "No" in
    // Spanish but is not listed.
    expectEqualToEnglishExactly(spanish(), {"ATTR_NAME_ARRAY_NUMBER",
                                            "ATTR_NAME_BUS",
                                            "ATTR_NAME_DEVICE_ID",
                                            "ATTR_NAME_SCSI_ID",
                                            "ATTR_NAME_WWN",
                                            "ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT",
                                            "ATTR_VALUE_BUS_MODE_SIMPLEX",
                                            "ATTR_VALUE_BUS_TYPE_EISA",
                                            "ATTR_VALUE_BUS_TYPE_IP",
                                            "ATTR_VALUE_BUS_TYPE_ISA",
                                            "ATTR_VALUE_BUS_TYPE_PCI",
                                            "ATTR_VALUE_BUS_TYPE_SCSI",
                                            "ATTR_VALUE_CACHE_SIZE_SHIFT_FACTOR_KB",
                                            "ATTR_VALUE_CACHE_SIZE_SHIFT_FACTOR_MB",
                                            "ATTR_VALUE_INTERFACE_SAS",
                                            "ATTR_VALUE_INTERFACE_SATA",
                                            "ATTR_VALUE_LOCATION_LOCAL",
                                            "ATTR_VALUE_RAID_0",
                                            "ATTR_VALUE_RAID_4",
                                            "ATTR_VALUE_RAID_5",
                                            "ATTR_VALUE_RAID_6",
                                            "ATTR_VALUE_STAMPED_NO",
                                            "ATTR_VALUE_TYPE_ARRAY",
                                            "GUI_LINK_SSP_SETTINGS",
                                            "STR_KDX",
                                            "STR_KDXXE_TITLE",
                                            "STR_ARRAYS",
                                            "STR_ENDL",
                                            "STR_GB",
                                            "STR_KB",
                                            "STR_MB",
                                            "STR_NO",
                                            "STR_TB"});
}

TEST(SpanishTable, VocabularyRowsReadAsStated) {
    // Accented letters are written as octal escapes so that the bytes do not depend on the
    // encoding of the source: \363 is 3*64 + 6*8 + 3 = 243, or 0xF3, the Latin-1 o acute. An octal
    // escape ends after three digits at most. A hex escape would swallow following letters that
    // are hex digits, as in "m\363dulo", where \xF3d would be read as one number.
    expectRows(spanish(),
               {
                   {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", "Controlador"},
                   {"ATTR_VALUE_TYPE_ARRAY", "Array"},
                   {"ATTR_VALUE_TYPE_LOGICAL_DRIVE", "Unidad l\363gica"},
                   {"ATTR_VALUE_TYPE_PHYSICAL_DRIVE", "Unidad f\355sica"},
                   {"ASSOCIATION_SPARE_DRIVE", "Unidad de disco de repuesto"},
                   {"ATTR_VALUE_DRIVE_TYPE_SPARE", "Repuesto"},
                   {"ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE", "Unidad sin asignar"},
                   {"ATTR_VALUE_DRIVE_TYPE_UNASSIGNED", "Sin asignar"},
                   {"ATTR_VALUE_TYPE_STORAGE_ENCLOSURE", "Alojamiento de almacenamiento"},
                   {"ATTR_VALUE_TYPE_STORAGE_SYSTEM", "Sistema de almacenamiento"},
                   {"ATTR_VALUE_TYPE_DRIVE_CAGE", "Caja de unidad"},
                   {"ATTR_NAME_ARRAY_ACCELERATOR", "Acelerador de arrays"},
                   {"ATTR_NAME_BOX", "Cuadro"},
                   {"ATTR_NAME_BAY", "Compartimento"},
                   {"ATTR_NAME_SLOT", "Ranura"},
                   {"ATTR_VALUE_STATUS_OK", "Correcto"},
                   {"ATTR_VALUE_STATUS_FAILED", "Error"},
                   {"ATTR_VALUE_STATUS_REBUILDING", "En reconstrucci\363n"},
                   {"ATTR_VALUE_STATUS_EXPANDING", "En expansi\363n"},
                   {"ATTR_VALUE_STATUS_INTERIM_RECOVERY", "Modo de Recuperaci\363n Provisional"},
                   {"ATTR_VALUE_STATUS_READY_FOR_RECOVERY", "Listo para la reconstrucci\363n"},
                   {"ATTR_VALUE_STATUS_PREDICTIVE_FAILURE", "Fallo predecible"},
                   {"ATTR_VALUE_STATUS_OFFLINE", "Fuera de l\355nea"},
                   {"ATTR_VALUE_STATUS_OK_ZRCV_MODE", "MODO EMULACI\323N DE CDROM"},
                   {"STR_UNKNOWN_CTRL", "Controlador desconocido"},
                   {"ATTR_NAME_RAID", "Tolerancia a fallos"},
                   {"ATTR_VALUE_RAID_1", "RAID 1+0"},
                   {"ATTR_VALUE_RAID_6", "RAID 6 (PKW)"},
                   {"ATTR_NAME_STRIPE_SIZE", "Tama\361o de banda"},
                   {"STR_YES", "S\355"},
                   {"STR_NONE", "No"},
                   {"STR_OK", "Aceptar"},
                   {"ATTR_VALUE_CACHE_RATIO_25_75", "25% lectura/75% escritura"},
                   {"ATTR_VALUE_TRANSFER_RATE_320_MB_PER_SEC", "320 MB/s"},
                   {"STR_UNITS_SECONDS", "seg"},
                   {"STR_BLOCKS", "BLOQUES"},
                   {"OPERATION_WRITE_CREATE_ARRAY", "Crear array"},
                   {"OPERATION_WRITE_DELETE_LOGICAL_DRIVE", "Eliminar"},
                   {"OPERATION_WRITE_EXTEND_LOGICAL_DRIVE", "Ampliar unidad l\363gica"},
                   {"OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE", "Migrar RAID/tama\361o de banda"},
                   {"OPERATION_WRITE_CLEAR_CONFIGURATION", "Borrar configuraci\363n"},
                   {"OPERATION_WRITE_MANAGE_SPARE_DRIVE", "Gesti\363n de unidades de repuesto"},
                   {"STR_WARNING_CLEAR_CONFIG", "\277Est\341 seguro de que desea borrar la configuraci\363n?"},
                   {"STR_MSG_CRITICAL_ERROR_DETECTED", "Se ha detectado un error."},
                   {"STR_VERSION", "Versi\363n:"},
                   {"STR_KDX_HELP", "Ayuda de KDX"},
               });
}

TEST(SpanishTable, ParameterisedShortRowsReadAsStated) {
    // Blanks and punctuation are part of the stated texts, including the blank at the end of
    // STR_MSG_BAD_REDUNDANCY_PATH and the one before the full stop in STR_INVALID_TEXT_LENGTH. The
    // latter is expected again, with its values filled in, by the parameter test at the end. Long
    // texts are split into adjacent literals that the compiler joins with nothing between them, so
    // the blank at a split has to stand inside one of the pieces.
    expectRows(
        spanish(),
        {
            {"STR_ARRAY_NAME", "<0type> Array <1id>"},
            {"STR_ARRAY_NAME_WITH_SPARE", "<0type> Array <1id> con unidad de repuesto"},
            {"STR_ARRAY_SHORT_NAME", "Array <0id>"},
            {"STR_LDRIVE_NAME", "Unidad l\363gica <0id> (<1size>, <2raid>)"},
            {"STR_LDRIVE_SHORT_NAME", "Unidad l\363gica <0id>"},
            {"STR_LDRIVE_SELECT_RAID_TYPE", "Unidad l\363gica <0id> - Seleccione tipo de RAID"},
            {"STR_LDRIVE_STATUS_DRIVE_IMPROPERLY_CONNECTED",
             "Unidad l\363gica <0id> (<1size>, <2raid>,Una unidad f\355sica no est\341 conectada correctamente)"},
            {"STR_LDRIVE_STATUS_EXPAND", "Unidad l\363gica <0id> (<1size>, <2raid>, En expansi\363n <3status>)"},
            {"STR_LDRIVE_STATUS_FAILED", "Unidad l\363gica <0id> (<1size>, <2raid>, Error)"},
            {"STR_LDRIVE_STATUS_HARDWARE_IS_OVERHEATING",
             "Unidad l\363gica <0id> (<1size>, <2raid>, Sobrecalentamiento del hardware)"},
            {"STR_LDRIVE_STATUS_INTERIM_RECOVERY",
             "Unidad l\363gica <0id> (<1size>, <2raid>, Recuperaci\363n provisional)"},
            {"STR_LDRIVE_STATUS_NOT_AVAILABLE", "Unidad l\363gica <0id> (<1size>, <2raid>, No disponible)"},
            {"STR_LDRIVE_STATUS_NOT_CONFIGURED", "Unidad l\363gica <0id> (<1size>, <2raid>, Sin configurar)"},
            {"STR_LDRIVE_STATUS_QUEUED_FOR_EXPANSION",
             "Unidad l\363gica <0id> (<1size>, <2raid>, En cola de expansi\363n)"},
            {"STR_LDRIVE_STATUS_QUEUED_FOR_REBUILD",
             "Unidad l\363gica <0id> (<1size>, <2raid>, En cola de reconstrucci\363n)"},
            {"STR_LDRIVE_STATUS_READY_FOR_RECOVERY",
             "Unidad l\363gica <0id> (<1size>, <2raid>, Lista para la recuperaci\363n)"},
            {"STR_LDRIVE_STATUS_REBUILD", "Unidad l\363gica <0id> (<1size>, <2raid>, En reconstrucci\363n <3status>)"},
            {"STR_LDRIVE_STATUS_WRONG_DRIVE_REPLACED",
             "Unidad l\363gica <0id> (<1size>, <2raid>, Sustituci\363n de unidad f\355sica incorrecta)"},
            {"STR_PDRIVE_NAME", "<0size> <1type> Unidad en <2phydrivelocation>"},
            {"STR_PDRIVE_NAME_ACTIVE_SPARE", "<0size> <1type> Unidad en <2phydrivelocation> (Repuesto activo)"},
            {"STR_PDRIVE_NAME_SPARE", "<0size> <1type> Unidad en <2phydrivelocation> (Repuesto)"},
            {"STR_PDRIVE_NAME_UNASSIGNED", "<0size> <1type> Unidad sin asignar en <2phydrivelocation>"},
            {"STR_UNUSED_SPACE_NAME", "Espacio sin utilizar, <0size>"},
            {"STR_BOX_BAY", "Cuadro <0box> : compartimento <1bay>"},
            {"STR_PORT_BOX_BAY", "Puerto <0port>: Cuadro <1box>: Compartimento <2bay>"},
            {"STR_PORT_ID", "Puerto <0port>: ID de SCSI <1id>"},
            {"STR_SLOT_LOCATION", "Ranura <0location>"},
            {"STR_DRIVE_CAGE_NAME", "Caja de unidad (<0location>)"},
            {"STR_TDRIVE_NAME", "Dispositivo de cinta en <0location>"},
            {"STR_CONTROLLER_NAME_LOCATION", "<0controller> <1location>"},
            {"STR_STORAGE_ENCLOSURE", "Alojamiento de almacenamiento <0BoxNumber>"},
            {"STR_STORAGE_SYSTEM_NAME", "Sistema de almacenamiento <0chassisname>"},
            {"STR_RESYNC_ARRAY_LABEL", "Seleccione el array que desea duplicar con <0array>"},
            {"STR_STEP", "Paso <0number>: "},
            {"STR_NOTE_SURFACE_SCAN_DELAY", "Rango v\341lido: <0min> - <1max> segundos"},
            {"STR_INVALID_FILE_PATH",
             "Los \372nicos caracteres permitidos en el \"<0fieldname>\" campo son:\na-z A-Z 0-9 - _ : . \\ /"},
            {"STR_INVALID_TEXT",
             "Los \372nicos caracteres permitidos en el campo \"<0fieldname>\" son:\na-z A-Z 0-9 - _ : ."},
            {"STR_INVALID_NUMERIC",
             "El valor introducido en el campo \"<0fieldname>\" debe ser un n\372mero entero entre <1min> y <2max>."},
            {"STR_INVALID_SIZE", "El tama\361o debe estar entre <0min> y <1max>."},
            {"STR_INVALID_TEXT_LENGTH",
             "Debe introducir <0num> caracteres como m\355nimo en el campo \"<1fieldname>\" ."},
            {"STR_MSG_DEVICE_OK", "El dispositivo <0deviceid> funciona correctamente."},
            {"STR_MSG_DEVICE_FAILED", "El dispositivo <0deviceid> ha fallado."},
            {"STR_MSG_DEVICE_DISABLED", "El dispositivo <0deviceid> est\341 desactivado en estos momentos."},
            {"STR_MSG_DEVICE_NOT_CONFIGURED", "El dispositivo <0deviceid> no est\341 configurado."},
            {"STR_MSG_NOT_AVAILABLE", "El dispositivo <0device> no se encuentra disponible todav\355a."},
            {"STR_MSG_PREDICITIVE_FAILURE", "Se prev\351 que el dispositivo <0deviceid> fallar\341 pronto."},
            {"STR_MSG_QUEUED_FOR_EXPANSION", "El dispositivo <0deviceid> est\341 en cola para la expansi\363n."},
            {"STR_MSG_LDRIVE_READY_FOR_RECOVERY",
             "El dispositivo <0deviceid> est\341 en cola para la reconstrucci\363n."},
            {"STR_MSG_HARDWARE_HAS_OVERHEATED", "El dispositivo <0deviceid> se ha sobrecalentado."},
            {"STR_MSG_HARDWARE_IS_OVERHEATING", "El dispositivo <0deviceid> se est\341 sobrecalentando."},
            {"STR_MSG_BAD_REDUNDANCY_PATH", "<0ctrl> presenta fallos en la ruta de redundancia. "},
            {"STR_MSG_CONTROLLER_REDUNDANCY_PROBLEM",
             "El dispositivo <0deviceid> presenta un problema con la redundancia. Compruebe el estado de la "
             "redundancia para obtener m\341s informaci\363n."},
            {"STR_MSG_REDUNDANCY_SECONDARY_STANDBY",
             "El dispositivo <0deviceid> funciona correctamente como controlador en espera redundante."},
            {"STR_MSG_CACHE_DISABLED",
             "La cach\351 del dispositivo <0deviceid> est\341 desactivada. Las operaciones del acelerador de arrays "
             "como la expansi\363n, la ampliaci\363n y la migraci\363n est\341n desactivadas."},
            {"STR_MSG_CACHE_NOT_CONFIGURED", "La cach\351 del dispositivo <0deviceid> no est\341 configurada."},
            {"STR_MSG_CACHE_PROBLEM",
             "El dispositivo <0deviceid> presenta problemas con su cach\351. Compruebe el estado de la cach\351 para "
             "obtener m\341s informaci\363n."},
            {"STR_MSG_FAN_DEGRADED",
             "El dispositivo <0device> presenta un m\363dulo del ventilador con fallos. Sustit\372yalo para asegurar "
             "la adecuada refrigeraci\363n del alojamiento de almacenamiento."},
            {"STR_MSG_FAN_FAILURE",
             "Los dos m\363dulos del ventilador del dispositivo <0device> han fallado. Sustit\372yalos para asegurar "
             "la adecuada refrigeraci\363n del alojamiento de almacenamiento."},
            {"OPERATION_FAILURE",
             "Error de operaci\363n\n\nLa operaci\363n no se complet\363 con \351xito.\n<0errorDesc>\n\nDispositivo: "
             "<1deviceid>\nOperaci\363n: <2operationid>\nC\363digo de error: <3errorcode>"},
            {"STR_OPERATION_FAILURE",
             "Error de operaci\363n\n\nLa operaci\363n no se complet\363 con \351xito.\n<0errorDesc>\n\nDispositivo: "
             "<1deviceid>\nOperaci\363n: <2operationid>\nC\363digo de error: <3errorcode>"},
        });
}

TEST(SpanishTable, RowsTheStyleRulesQuoteReadAsStated) {
    // STR_YES and STR_KDX_HELP also stand in the vocabulary list above, so a change to either text
    // has to be made in both. The blank that ends STR_UNASSIGNED_DRIVE sets it apart from
    // ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, which has the same words without it.
    expectRows(spanish(),
               {
                   {"STR_LABEL_SPARE", "Unidad<BR>de repuesto"},
                   {"STR_RUN_LOCAL", "&Modo de Aplicaci\363n Local"},
                   {"STR_RUN_REMOTE", "&Modo de Servicio Remoto"},
                   {"STR_UNASSIGNED_DRIVE", "Sin asignar "},
                   {"STR_ENDL", "\n"},
                   {"STR_YES", "S\355"},
                   {"ATTR_VALUE_STAMPED_YES", "S\355"},
                   {"ATTR_NAME_HOST_MODE", "Modo Host"},
                   {"STR_LOGICAL_VIEW", "Vista L\363gica"},
                   {"STR_VALUE_REDUNDANCY_MODE_ACTIVE_STANDBY", "Activo En espera"},
                   {"ATTR_NAME_ARRAY_COUNT", "N\372mero de arrays"},
                   {"ATTR_NAME_IS_PKW_SUPPORTED", "Compatibilidad con PKW"},
                   {"HELP_RAID_SELECTION_PERF", "Rendimiento de E/S"},
                   {"GUI_LINK_EXPRESS_SELECT_CREATION_METHOD", "Seleccionar m\351todo de creaci\363n de arrays"},
                   {"OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR", "Configuraci\363n del acelerador de arrays"},
                   {"STR_LOADING", "Cargando..."},
                   {"STR_CLEARING", "Borrando configuraci\363n..."},
                   {"STR_DIAG_GENERATING_REPORT", "Generando informe de diagn\363stico..."},
                   {"STR_KDX_HELP", "Ayuda de KDX"},
               });
}

TEST(SpanishTable, ValuesFollowTheWordRulesOfTheirKinds) {
    expectValueWords(spanish(),
                     {"Verdadero", "Falso", "Correcto", "lectura", "/", "escritura", "Cach\351 desactivada; "});
    // The rate rows need no list of texts, because the expected text can be built from the key
    // itself.
    for (const auto& row : spanish()) {
        if (startsWith(row.first, "ATTR_VALUE_TRANSFER_RATE_")) {
            // 25 is the length of the prefix "ATTR_VALUE_TRANSFER_RATE_", so the cut takes what
            // lies between it and "_MB". For ATTR_VALUE_TRANSFER_RATE_320_MB_PER_SEC, "_MB" is
            // found at 28, 28 - 25 = 3 characters give "320", and the row must read "320 MB/s". A
            // key with this prefix has to contain "_MB": without it the length becomes huge and
            // substr takes the whole rest of the key. Changing the prefix means changing both 25s.
            EXPECT_EQ(row.second, row.first.substr(25, row.first.find("_MB") - 25) + " MB/s") << row.first;
        }
    }
    // One English word can need several Spanish forms, since the adjective agrees with the noun it
    // describes. The array accelerator is masculine and takes "Activado", the drive write cache is
    // feminine and takes "Activada"; priority and fault tolerance take "Alta", performance takes
    // "Alto". When adding a key, choose the group by the gender of its noun and not by the English
    // text.
    expectWords(
        spanish(),
        {
            {"No", {"ATTR_VALUE_ACTION_NONE", "STR_NONE", "STR_VALUE_FAULT_TOLERANCE_NONE"}},
            {"Correcto", {"ATTR_VALUE_STATUS_PASSED", "ATTR_VALUE_STATUS_SUCCESS", "GUI_VALUE_STATUS_TYPE_OK"}},
            {"Incorrecto", {"ATTR_VALUE_STATUS_NOT_OK"}},
            {"Error",
             {"ATTR_VALUE_STATUS_FAILED", "ATTR_VALUE_STATUS_FAILURE", "ATTR_VALUE_REDUNDANCY_STATUS_FAILED",
              "GUI_VALUE_STATUS_TYPE_ERROR"}},
            {"Fallo", {"ATTR_VALUE_FAN_STATUS_FAILURE"}},
            {"Activado", {"ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED", "ATTR_VALUE_SSP_STATE_ENABLED"}},
            {"Desactivado", {"ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED", "ATTR_VALUE_SSP_STATE_DISABLED", "STR_DISABLED"}},
            {"Activada", {"ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED"}},
            {"Desactivada", {"ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED", "ATTR_VALUE_CACHE_STATUS_DISABLED"}},
            {"Alta",
             {"ATTR_VALUE_EXPAND_PRIORITY_HIGH", "ATTR_VALUE_REBUILD_PRIORITY_HIGH", "STR_VALUE_FAULT_TOLERANCE_HIGH",
              "STR_HIGH"}},
            {"Media",
             {"ATTR_VALUE_EXPAND_PRIORITY_MEDIUM", "ATTR_VALUE_REBUILD_PRIORITY_MEDIUM",
              "STR_VALUE_FAULT_TOLERANCE_MEDIUM", "STR_MEDIUM"}},
            {"Baja",
             {"ATTR_VALUE_EXPAND_PRIORITY_LOW", "ATTR_VALUE_REBUILD_PRIORITY_LOW", "STR_VALUE_FAULT_TOLERANCE_LOW",
              "STR_LOW"}},
            {"Alto", {"STR_VALUE_PERFORMACE_HIGH"}},
            {"Medio", {"STR_VALUE_PERFORMACE_MEDIUM"}},
            {"Bajo", {"STR_VALUE_PERFORMACE_LOW"}},
            {"Desconocida", {"ATTR_VALUE_INTERFACE_UNKNOWN"}},
            {"Desconocido", {"ATTR_VALUE_LOCATION_UNKNOWN", "STR_UNKNOWN"}},
        });
}

// Walks through each text with a small state: whether a question is open, and where it began.
// Opening and closing marks must alternate and the text must end with none open, so "\277A?
// \277B?" passes, while a second opening mark before the "?" fails.
TEST(SpanishTable, QuestionsOpenWithTheInvertedMarkAndNoTextExclaims) {
    // Leaves out the inverted mark, because the comparison below starts at the byte after it.
    const std::string sure = "Est\341 seguro de que desea";
    int questions = 0, englishQuestions = 0, sureQuestions = 0;
    for (const auto& row : spanish()) {
        const std::string& text = row.second;
        // Only the closing mark is searched for. The opening one, 0xA1 in Latin-1, is already
        // ruled out by the set of allowed letters in the Latin-1 test.
        EXPECT_EQ(text.find('!'), std::string::npos) << row.first;
        // The comparison binds tighter than +=, so this adds 1 or 0 for the row, however many
        // question marks its English text holds. The Spanish count below works the same way, which
        // keeps the two totals comparable.
        englishQuestions += englishRows().at(row.first).find('?') != std::string::npos;
        // npos stands for "no question open". It is declared inside the row loop so that an
        // unclosed question in one row does not spill over into the next.
        std::size_t open = std::string::npos;
        for (std::size_t pos = 0; pos < text.size(); ++pos) {
            // The cast is needed where char is signed: the byte 0xBF would then be -65 and would
            // not equal the positive constant 0xBF.
            if (static_cast<unsigned char>(text[pos]) == 0xBF) {
                EXPECT_EQ(open, std::string::npos) << row.first << ": a question inside a question";
                open = pos;
                // Counts openings, not rows. pos + 1 is at most text.size(), which compare
                // accepts, and a tail shorter than the phrase simply compares unequal.
                // STR_WARNING_CLEAR_CONFIG adds one, as its text begins "\277Est\341 seguro de que
                // desea".
                sureQuestions += text.compare(pos + 1, sure.size(), sure) == 0;
            } else if (text[pos] == '?') {
                EXPECT_NE(open, std::string::npos) << row.first << ": \"?\" without its opening mark";
                // Clearing the position lets another question follow in the same text.
                open = std::string::npos;
            }
        }
        // Catches an opening mark whose "?" never comes, which the checks inside the loop cannot
        // see.
        EXPECT_EQ(open, std::string::npos) << row.first << ": a question left open";
        questions += text.find('?') != std::string::npos;
    }
    // Compares totals, so it shows that as many rows ask a question in Spanish as in English,
    // without saying which rows they are.
    EXPECT_EQ(questions, englishQuestions);
    // A fixed total across the table: adding, removing or rewording a confirmation that uses this
    // phrase means updating the number.
    EXPECT_EQ(sureQuestions, 12);
    // These three open with a heading on a line of its own, so the line break is part of the
    // required start.
    for (const char* key : {"STR_DISCARD_WARNING", "STR_WARNING_DISABLE_STANDBY", "STR_WARNING_EXTENT"})
        EXPECT_TRUE(startsWith(spanish().at(key), "Advertencia:\n")) << key;
}

TEST(SpanishTable, ProgressTextsEndWithThreeFullStops) {
    for (const auto& row : spanish()) {
        // The English row decides which texts are progress texts, so the key's name plays no part.
        // A row such as STR_LOADING, "Cargando...", has to keep the dots as three separate full
        // stops, since the single ellipsis character is not in Latin-1.
        if (endsWith(englishRows().at(row.first), "...")) {
            // A text ending in four dots also ends in three, hence the second condition.
            EXPECT_TRUE(endsWith(row.second, "...") && !endsWith(row.second, "....")) << row.first;
        }
    }
}

// The language is set before this test makes its first lookup, so the lookups show what the
// catalogue holds when Spanish is the first language asked for.
TEST_F(CatalogueTest, SpanishSetOnAnUnreadCatalogueLaysItsRowsOverTheEnglishOnes) {
    GUITranslator::SetLanguage("es");
    EXPECT_EQ(lookup(ATTR_VALUE_STATUS_OK), "Correcto");
    EXPECT_EQ(lookup(STR_OK), "Aceptar");
    EXPECT_EQ(lookup(ATTR_VALUE_RAID_1), "RAID 1+0");
    EXPECT_EQ(lookup(ATTR_VALUE_TYPE_TAPE_DRIVE), "");
    // The Spanish table has no row for this key, as the test that loads it alone shows, so the
    // English text must show through. LANG_CHARSET is in the same position, and the charset it
    // names matches the single-byte letters of the Spanish rows.
    EXPECT_EQ(lookup(STR_CONTROLLER_NAME_SLOT), englishRows().at("STR_CONTROLLER_NAME_SLOT"));
    EXPECT_EQ(lookup(LANG_CHARSET), "iso-8859-1");
    // A text that is not a key comes back unchanged.
    EXPECT_EQ(lookup("KDXC00001"), "KDXC00001");
    const std::string yes = lookup(STR_YES);
    // An ASSERT and not an EXPECT, because the lines below index both bytes and must not run on a
    // shorter string. The length also tells the encodings apart: "S\355" is two bytes in Latin-1,
    // 0x53 and 0xED, but would be three in UTF-8.
    ASSERT_EQ(yes.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(yes[0]), 0x53);
    EXPECT_EQ(static_cast<unsigned char>(yes[1]), 0xED);
    expectCatalogueIsEnglishWithOverlay(spanish());
}

TEST_F(CatalogueTest, SpanishSetTwiceRebuildsNothing) {
    GUITranslator::SetLanguage("es");
    // The marker overwrites a row that a rebuild would set back to "Aceptar". If it is still there
    // after the second SetLanguage, the call with an unchanged language left the catalogue alone.
    GUITranslator::AddString(STR_OK, "KDX marker");
    GUITranslator::SetLanguage("es");
    EXPECT_EQ(lookup(STR_OK), "KDX marker");
    EXPECT_EQ(bytesOf(GUITranslator::currentLanguage()), "es");
}

TEST_F(CatalogueTest, CodesThatNameNoTableLeaveEnglishAndAreStored) {
    // The match is on the whole code and on its case: "ES" differs in case, "es_ES" is longer and
    // "e" is only the beginning of "es". None of them may select the Spanish table.
    for (const char* code : {"ES", "es_ES", "", "pt", "e"}) {
        // gtest runs SetUp once before the test body, not once per loop round. Calling it here
        // clears away the Spanish rows and the language left by the previous code; without it, the
        // "OK" expected below would still read "Aceptar". In the first round it runs a second
        // time, so the fixture's SetUp has to stand being repeated.
        SetUp();
        GUITranslator::SetLanguage(code);
        // The code is kept as given even though it selects no table. The repeat below relies on
        // this, since the second call has to recognise it as the current language.
        EXPECT_EQ(bytesOf(GUITranslator::currentLanguage()), code);
        EXPECT_EQ(lookup(ATTR_VALUE_STATUS_OK), "OK") << code;
        EXPECT_EQ(GUITranslator::entryCount(), englishRows().size()) << code;
        GUITranslator::AddString(STR_OK, "KDX marker");
        // Setting the same unmatched code again must not rebuild either, so the marker stays.
        GUITranslator::SetLanguage(code);
        EXPECT_EQ(lookup(STR_OK), "KDX marker") << code;
        // A real change of language does rebuild: the marker gives way to the Spanish text, which
        // also shows that an unmatched code does not block a later valid one.
        GUITranslator::SetLanguage("es");
        EXPECT_EQ(lookup(STR_OK), "Aceptar") << code;
    }
}

TEST_F(CatalogueTest, SpanishTableRunAloneOnAnEmptyCatalogueHoldsOnlyItsKeys) {
    // Calls the table loader directly, without SetLanguage, so no English rows are laid
    // underneath. This is what reveals the keys that Spanish leaves to English.
    GUITranslator::InitializeTable_es();
    // The number of keys the Spanish table puts into the catalogue; it has to change whenever a
    // key is added or removed.
    EXPECT_EQ(GUITranslator::entryCount(), 1068u);
    EXPECT_EQ(lookup(STR_OK), "Aceptar");
    // With no English row to fall back on, a key without a row comes back as its own name.
    EXPECT_EQ(lookup(STR_CONTROLLER_NAME_SLOT), "STR_CONTROLLER_NAME_SLOT");
    EXPECT_EQ(lookup(LANG_CHARSET), "LANG_CHARSET");
}

TEST_F(CatalogueTest, SpanishParameterisedRowsFillTheirValuesInTheSpanishOrder) {
    GUITranslator::SetLanguage("es");
    // Arguments are matched by the digit in the placeholder: "<0size> <1type> Unidad en
    // <2phydrivelocation>" takes "300 GB" for 0, "SAS" for 1 and "1I:1:2" for 2. A translator may
    // therefore move a placeholder within the sentence, as long as it keeps its digit.
    EXPECT_EQ(filled(STR_PDRIVE_NAME, "300 GB", "SAS", "1I:1:2"), "300 GB SAS Unidad en 1I:1:2");
    EXPECT_EQ(filled(STR_INVALID_TEXT_LENGTH, "4", "Nombre"),
              "Debe introducir 4 caracteres como m\355nimo en el campo \"Nombre\" .");
    // This is one of the four rows whose placeholder differs from the English one, and it still
    // has to be filled from the first argument.
    EXPECT_EQ(filled(STR_MSG_HARDWARE_HAS_OVERHEATED, "KDXC00001"), "El dispositivo KDXC00001 se ha sobrecalentado.");
    // Passes ten values to a text that holds only <0deviceid>. The first is used and the other
    // nine must leave no trace in the result.
    const Common::string ten = GUITranslator::LoadParmStr(STR_MSG_DEVICE_OK, "KDX0", "KDX1", "KDX2", "KDX3", "KDX4",
                                                          "KDX5", "KDX6", "KDX7", "KDX8", "KDX9");
    EXPECT_EQ(bytesOf(ten), "El dispositivo KDX0 funciona correctamente.");
    expectOperationErrorsFilled("Sin respuesta", "Crear array", "C\363digo de error: 0x80000004");
    expectFillingKeepsMarkup(spanish(), STR_MSG_CONTROLLER_NOT_PRESENT, "KDX Dessor 10");
    // "<hostname>" has no digit after the bracket, so it is ordinary text that filling must leave
    // in place, although it looks like a placeholder.
    EXPECT_NE(filled(STR_RUN_REMOTE_DESC, "KDX0").find("http://<hostname>:2301"), std::string::npos);
    // lookup returns the stored text without filling it in, so "<0ID>" must still be there, next
    // to the markup tags.
    const std::string status = lookup(ATTR_VALUE_STATUS_DRIVE_IMPROPERLY_CONNECTED);
    EXPECT_NE(status.find("<0ID>"), std::string::npos);
    EXPECT_NE(status.find("<BR><BR>"), std::string::npos);
}

}  // namespace translation_es_test

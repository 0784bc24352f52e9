/*
 * Checks the German text table in three ways: against texts quoted here, against the English table
 * whose form it has to follow, and against the French table to find rows left in the wrong
 * language. Tests on the table read its rows directly and need no language set. Tests on the
 * CatalogueTest fixture go through GUITranslator, whose language is shared state, so they select
 * it before they look anything up. Most rules come from shared helpers that receive the German
 * rows and the German exceptions to a rule. Texts are compared as ISO 8859-1 bytes, written as
 * octal escapes.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/text/catalogue_fixture.h"
#include "tests/text/translation_rules_frde.h"

using namespace TranslationRules;
using Common::GUITranslator;

namespace {

// Reads the table itself and not the translator, so the result does not depend on the language
// that is currently selected. Each call builds the rows again, which is why tests that look up
// several keys keep them in a local variable.
Rows german() { return rowsOf(Common::TextTables::german()); }

// The letters above ASCII that German texts use, as ISO 8859-1 bytes: Ä Ö Ü ß ä ö ü.
const std::string kGermanLetters = "\304\326\334\337\344\366\374";

// The keys whose texts hold a single quote: names of buttons, operations, settings and setting values.
std::set<std::string> quotingKeys(const Rows& rows, const std::vector<std::string>& keys) {
    // A set rather than a list, so callers can compare the result with the expected keys without
    // caring about the order in which they were visited.
    std::set<std::string> found;
    // One single quote anywhere in the text is enough. The function does not check that quotes
    // come in pairs or what stands between them; the test that uses it looks for the quoted words
    // separately.
    for (const std::string& key : keys)
        if (rows.at(key).find('\'') != std::string::npos) found.insert(key);
    return found;
}

}  // namespace

// The table itself is handed over here, unlike in the later tests that work on german(), because
// order and repeated keys are properties of the table's array.
TEST(GermanTable, WritesTheSharedKeysOnceEachInTheirOrder) { expectTheSharedKeysInOrder(Common::TextTables::german()); }

TEST_F(CatalogueTest, GermanRowsReadAsTheCatalogueStatesThemAfterSwitchingToGerman) {
    // Each text is compared as it stands, including blanks at either end such as the one closing
    // "Anzahl der Akkus ", so an edit to a quoted row has to be repeated here. The umlauts are
    // octal escapes because these end after three digits: in "Gr\366\337e" the final e stays a
    // letter, while a hex escape would take it in as another digit. Long texts are split into
    // adjacent literals that the compiler joins, so a blank at the end of a piece belongs to the
    // text.
    const std::vector<std::pair<const char*, const char*>> quoted = {
        {ASSOCIATION_DATA_DRIVE, "Datenlaufwerk"},
        {ASSOCIATION_SPARE_DRIVE, "Ersatzlaufwerk"},
        {ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE, "Nicht zugeordnetes Laufwerk"},
        {ATTR_NAME_BATTERY_PACK_COUNT, "Anzahl der Akkus "},
        {ATTR_NAME_CONTROLLER_STATE, "Status"},
        {ATTR_NAME_OPERATIONAL_STATUS, "Status"},
        {ATTR_NAME_STATUS, "Status"},
        {ATTR_NAME_DEVICE_ID, "ID"},
        {ATTR_NAME_SCSI_ID, "ID"},
        {ATTR_NAME_DRIVE_MODEL, "Modell"},
        {ATTR_NAME_PRODUCT_ID, "Modell"},
        {ATTR_NAME_ELEMENT_NAME, "Name"},
        {ATTR_NAME_FRIENDLY_NAME, "Name"},
        {ATTR_NAME_FIRMWARE_REVISION, "Firmware-Version"},
        {ATTR_NAME_FIRMWARE_VERSION, "Firmware-Version"},
        {ATTR_NAME_INTERFACE, "Typ"},
        {ATTR_NAME_TYPE, "Typ"},
        {ATTR_NAME_PORT, "Port"},
        {ATTR_NAME_SCSI_BUS, "Port"},
        {ATTR_NAME_SERIAL_NUMBER, "Seriennummer"},
        {ATTR_NAME_STORAGE_SYSTEM_BOARD_SERIAL_NUMBER, "Seriennummer"},
        {ATTR_NAME_TOTAL_BLOCKS, "Gr\366\337e"},
        {ATTR_NAME_USEABLE_BLOCKS, "Gr\366\337e"},
        {ATTR_NAME_LOCATION, "Position"},
        {ATTR_NAME_DUPLEX_LOCATION, "Position"},
        {ATTR_VALUE_STATUS_DRIVE_IMPROPERLY_CONNECTED,
         " Mindestens ein physisches Laufwerk in Array <0ID> auf dem Array-Beschleuniger wurde verschoben, fehlt oder "
         "ist ausgefallen<BR><BR>Um dieses Problem zu beseitigen, stellen Sie den urspr\374nglichen Zustand der "
         "Konfiguration wieder her, oder l\366schen Sie das Array, und speichern Sie Ihre Konfiguration. "},
        {ATTR_VALUE_RAID_1, "RAID 1+0"},
        {ATTR_VALUE_CACHE_RATIO_25_75, "25 % Lese-Cache, 75 % Schreib-Cache"},
        {ATTR_VALUE_TRANSFER_RATE_160_MB_PER_SEC, "160 MB/s"},
        {ATTR_VALUE_CACHE_SIZE_SHIFT_FACTOR_KB, "KB"},
        {ATTR_VALUE_CACHE_SIZE_SHIFT_FACTOR_MB, "MB"},
        {ATTR_VALUE_CACHE_STATE_DISABLED_LOW_BATTERIES, "Cache deaktiviert; niedriger Ladestand der Akkus."},
        {ATTR_VALUE_INTERFACE_PARALLEL, "Parallel - SCSI"},
        {ATTR_VALUE_INTERFACE_SAS_LOGICAL, "SAS - logisch"},
        {ATTR_VALUE_INTERFACE_SATA_LOGICAL, "SATA - logisch"},
        {ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED, "Deaktiviert"},
        {ATTR_VALUE_CACHE_STATUS_DISABLED, "Deaktiviert"},
        {ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED, "Deaktiviert"},
        {ATTR_VALUE_SSP_STATE_DISABLED, "Deaktiviert"},
        {ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED, "Aktiviert"},
        {ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED, "Aktiviert"},
        {ATTR_VALUE_SSP_STATE_ENABLED, "Aktiviert"},
        {ATTR_VALUE_BATTERY_STATUS_OK, "OK"},
        {ATTR_VALUE_CACHE_STATUS_OK, "OK"},
        {ATTR_VALUE_FAN_STATUS_OK, "OK"},
        {ATTR_VALUE_REDUNDANCY_STATUS_OK, "OK"},
        {ATTR_VALUE_STATUS_OK, "OK"},
        {ATTR_VALUE_TEMPERATURE_STATUS_OK, "OK"},
        {ATTR_VALUE_EXPAND_PRIORITY_HIGH, "Hoch"},
        {ATTR_VALUE_REBUILD_PRIORITY_HIGH, "Hoch"},
        {ATTR_VALUE_EXPAND_PRIORITY_LOW, "Niedrig"},
        {ATTR_VALUE_REBUILD_PRIORITY_LOW, "Niedrig"},
        {ATTR_VALUE_EXPAND_PRIORITY_MEDIUM, "Mittel"},
        {ATTR_VALUE_REBUILD_PRIORITY_MEDIUM, "Mittel"},
        {GUI_ATTR_NAME_STATUS, "Status"},
        {GUI_LINK_ADD_CAPACITY_SETTINGS, "Array erweitern "},
        {GUI_NAME_STATUS_TYPE, "Status"},
        {HELP_RAID_CMP_HEADER, "Tabelle 1: Vergleich der hardwarebasierten RAID-Methoden."},
        {HELP_RAID_SELECTION_HEADER, "Tabelle 2: Richtlinien zum Ausw\344hlen einer RAID-Methode."},
        {HELP_TASK_CREATE_LD_SIZE, "Geben Sie die gew\374nschte Gr\366\337e des logischen Laufwerks ein"},
        {OPERATION_MODE, "Betriebsmodus: "},
        {STR_ARRAY_NAME, "<0type> Array <1id>"},
        {STR_ARRAY_NAME_WITH_SPARE, "<0type> Array <1id> mit Ersatzlaufwerk"},
        {STR_ARRAY_SHORT_NAME, "Array <0id>"},
        {STR_BOX_BAY, "Geh\344use <0box> : Schacht <1bay>"},
        {STR_CLEARING, "Konfiguration wird gel\366scht..."},
        {STR_COMMAND_FAILURE,
         "Beim Versuch, die Konfiguration zu speichern, ist ein Fehler aufgetreten.\nM\366glicherweise ist ein "
         "Hardwarefehler aufgetreten, oder die Hardwarekonfiguration wurde ge\344ndert, bevor der angegebene Vorgang "
         "ausgef\374hrt wurde.\n\nM\366gliche L\366sungen f\374r dieses Problem:\n   - \334berpr\374fen Sie die "
         "Stromkabel und alle Verbindungen. Versuchen Sie dann erneut, den Vorgang auszuf\374hren.\n   - Aktualisieren "
         "Sie die Controller-Firmware auf die neueste Version.\n   - Schlagen Sie in der Produktdokumentation nach, um "
         "festzustellen, ob Sie eine unterst\374tzte Konfiguration verwenden.\n\nFehlerinformationen:\n   Ger\344t: "
         "<0deviceid>\n   Vorgang: <1operationid>\n   Fehlercode: <2errorcode>"},
        {STR_CONFIRM, "Best\344tigen "},
        {STR_CONTROLLER_NAME_LOCATION, "<0controller> <1location>"},
        {STR_DELETING, "L\366schvorgang..."},
        {STR_DIAG_GENERATING_REPORT, "Diagnosebericht wird erstellt..."},
        {STR_DISCARD_WARNING,
         "Warnung!\n\nWenn Sie fortfahren, werden alle \304nderungen, die Sie seit dem letzten Speichern\nam aktuellen "
         "Controller vorgenommen haben, verworfen und der Controller aktualisiert.\n\nKlicken Sie auf 'OK', um "
         "fortzufahren, oder auf 'Abbrechen', um den Vorgang abzubrechen."},
        {STR_DRIVE_CAGE_NAME, "Laufwerkk\344fig (<0location>)"},
        {STR_ENDL, "\n"},
        {STR_FLASHING, "Firmware-Flash wird durchgef\374hrt..."},
        {STR_GB, "GB"},
        {STR_INVALID_SIZE, "Gr\366\337e muss zwischen <0min> und <1max> liegen."},
        {STR_KB, "KB"},
        {STR_LABEL_SPARE, "Ersatz-<BR>Laufwerk"},
        {STR_LDRIVE_NAME, "Logisches Laufwerk <0id> (<1size>, <2raid>)"},
        {STR_LDRIVE_SELECT_RAID_TYPE, "Logisches Laufwerk <0id> - RAID-Typ w\344hlen"},
        {STR_LDRIVE_SHORT_NAME, "Logisches Laufwerk <0id>"},
        {STR_LDRIVE_STATUS_DRIVE_IMPROPERLY_CONNECTED,
         "Logisches Laufwerk <0id> (<1size>, <2raid>, ein physisches Laufwerk ist nicht ordnungsgem\344\337 "
         "verbunden)"},
        {STR_LDRIVE_STATUS_EXPAND, "Logisches Laufwerk <0id> (<1size>, <2raid>, wird erweitert <3status>)"},
        {STR_LDRIVE_STATUS_FAILED, "Logisches Laufwerk <0id> (<1size>, <2raid>, fehlgeschlagen)"},
        {STR_LDRIVE_STATUS_HARDWARE_IS_OVERHEATING,
         "Logisches Laufwerk <0id> (<1size>, <2raid>, Hardware wird zu hei\337)"},
        {STR_LDRIVE_STATUS_INTERIM_RECOVERY, "Logisches Laufwerk <0id> (<1size>, <2raid>, Interim-Neuerstellung)"},
        {STR_LDRIVE_STATUS_NOT_AVAILABLE, "Logisches Laufwerk <0id> (<1size>, <2raid>, nicht verf\374gbar)"},
        {STR_LDRIVE_STATUS_NOT_CONFIGURED, "Logisches Laufwerk <0id> (<1size>, <2raid>, nicht konfiguriert)"},
        {STR_LDRIVE_STATUS_QUEUED_FOR_EXPANSION, "Logisches Laufwerk <0id> (<1size>, <2raid>, wartet auf Erweiterung)"},
        {STR_LDRIVE_STATUS_QUEUED_FOR_REBUILD, "Logisches Laufwerk <0id> (<1size>, <2raid>, wartet auf Neuerstellung)"},
        {STR_LDRIVE_STATUS_READY_FOR_RECOVERY, "Logisches Laufwerk <0id> (<1size>, <2raid>, bereit zur Neuerstellung)"},
        {STR_LDRIVE_STATUS_REBUILD, "Logisches Laufwerk <0id> (<1size>, <2raid>, wird neu erstellt <3status>)"},
        {STR_LDRIVE_STATUS_WRONG_DRIVE_REPLACED,
         "Logisches Laufwerk <0id> (<1size>, <2raid>, falsches physisches Laufwerk ersetzt)"},
        {STR_LOADING, "Ladevorgang..."},
        {STR_MB, "MB"},
        {STR_MSG_BAD_REDUNDANCY_PATH, "<0ctrl> hat einen ung\374ltigen Redundanzpfad. "},
        {STR_MSG_BATTERY_FAILED,
         "<0device> enth\344lt einen oder mehrere Array-Beschleuniger-Akkus, die ausgefallen sind. "
         "Array-Beschleunigerfunktionen wie Kapazit\344tserweiterung, Kapazit\344tserh\366hung und Umstellung werden "
         "vor\374bergehend ausgesetzt, bis die Akkus ersetzt wurden. Hinweise zur Identifikation und zum Austausch der "
         "ausgefallen Akkus finden Sie im Benutzerhandbuch."},
        {STR_MSG_BATTERY_RECHARGING,
         "<0device> enth\344lt einen oder mehrere Array-Beschleuniger-Akkus, die aufgeladen werden. "
         "Array-Beschleunigerfunktionen wie Kapazit\344tserweiterung, Kapazit\344tserh\366hung und Umstellung werden "
         "vor\374bergehend ausgesetzt, bis die Akkus vollst\344ndig aufgeladen sind. Die Array-Beschleunigerfunktionen "
         "werden nach Abschluss des Aufladevorgangs automatisch wieder aufgenommen."},
        {STR_MSG_CACHE_DISABLED,
         "Der Cache f\374r <0deviceid> ist deaktiviert. Array-Beschleunigerfunktionen wie Kapazit\344tserweiterung, "
         "Erweiterung und Umstellung sind deaktiviert."},
        {STR_MSG_CACHE_DISABLED_EXPAND_IN_PROGRESS,
         "Der Cache f\374r <0deviceid> ist vor\374bergehend deaktiviert, da im Moment eine Array-Erweiterung oder eine "
         "Umstellung oder Erweiterung eines logischen Laufwerks durchgef\374hrt wird. Sobald der Vorgang abgeschlossen "
         "ist, wird der Cache reaktiviert."},
        {STR_MSG_CACHE_DISABLED_LOW_RESOURCES,
         "<0deviceid> verf\374gt derzeit nicht \374ber gen\374gend Ressourcen, um Array-Beschleunigerfunktionen "
         "auszuf\374hren.<BR><BR>Array-Beschleunigerfunktionen werden vor\374bergehend ausgesetzt. "},
        {STR_MSG_CACHE_DISABLED_READ_ERROR,
         "Der Cache f\374r <0deviceid> ist deaktiviert. Beim Lesen von Daten aus dem Cache ist ein Fehler aufgetreten. "
         "Array-Beschleunigerfunktionen wie Kapazit\344tserweiterung, Erweiterung und Umstellung sind deaktiviert."},
        {STR_MSG_CACHE_DISABLED_REQUIRES_REBOOT,
         "Der Cache f\374r <0deviceid> ist vor\374bergehend deaktiviert. Um den Cache zu aktivieren, ist ein Neustart "
         "des Cache erforderlich. Bis ein Neustart erfolgt, sind Array-Beschleunigerfunktionen wie "
         "Kapazit\344tserweiterung, Erweiterung und Umstellung deaktiviert."},
        {STR_MSG_CACHE_DISABLED_SNAPSHOT_IN_PROGRESS,
         "Der Cache f\374r <0deviceid> ist vor\374bergehend deaktiviert, da gerade eine Momentaufnahme durchgef\374hrt "
         "wird. Um den Cache zu aktivieren, ist ein Neustart des Cache erforderlich. Bis ein Neustart erfolgt, sind "
         "Array-Beschleunigerfunktionen wie Kapazit\344tserweiterung, Erweiterung und Umstellung deaktiviert."},
        {STR_MSG_CACHE_DISABLED_VALID_DATA,
         "Im akkugepufferten Schreib-Cache-Modul von <0deviceid> waren g\374ltige Daten gespeichert, als der "
         "Controller zuletzt zur\374ckgesetzt oder eingeschaltet wurde.  Das deutet darauf hin, dass das System "
         "m\366glicherweise nicht ordnungsgem\344\337 heruntergefahren wurde.  Diese Daten wurden automatisch auf die "
         "Laufwerke geschrieben bzw. es wurde versucht, diese Daten zu schreiben.  Diese Meldung wird angezeigt, bis "
         "der Array-Controller zur\374ckgesetzt oder aus- und wieder eingeschaltet wurde."},
        {STR_MSG_CACHE_DISABLED_WRITE_ERROR,
         "Der Cache f\374r <0deviceid> ist deaktiviert. Beim Schreiben in den Cache ist ein Fehler aufgetreten. "
         "Array-Beschleunigerfunktionen wie Kapazit\344tserweiterung, Erweiterung und Umstellung sind deaktiviert."},
        {STR_MSG_CACHE_NOT_CONFIGURED, "Der Cache f\374r <0deviceid> ist nicht konfiguriert."},
        {STR_MSG_CACHE_PROBLEM,
         "Bei <0deviceid> treten Probleme mit dem Cache auf. \334berpr\374fen Sie den Cache-Status, um N\344heres zu "
         "erfahren."},
        {STR_MSG_CONTROLLER_COMMUNICATION_ERROR,
         "<0deviceid> kann nicht konfiguriert werden. Der Controller hat auf Konfigurationsbefehle nicht richtig "
         "reagiert. M\366glicherweise ist ein Hardwarefehler aufgetreten..<BR><BR>M\366gliche L\366sungen f\374r "
         "dieses Problem:<UL><LI>\334berpr\374fen Sie die Stromkabel und alle Verbindungen. Versuchen Sie dann, mit "
         "dem Controller zu kommunizieren, indem Sie die Option 'Aktualisieren' verwenden.<LI>Aktualisieren Sie die "
         "Controller-Firmware auf die neueste Version.<LI>Schlagen Sie in der Produktdokumentation nach, um "
         "sicherzustellen, dass Sie eine unterst\374tzte Konfiguration verwenden.</UL> "},
        {STR_MSG_CONTROLLER_NOT_PRESENT,
         "<0deviceid> ist derzeit nicht vorhanden. Auf dem Controller waren m\366glicherweise eine oder mehrere "
         "IP-Adressen konfiguriert.<BR><BR>M\366gliche L\366sungen f\374r dieses Problem:<UL><LI>Setzen Sie den "
         "Controller wieder in den Steckplatz ein.<LI>L\366schen Sie alle IP-Adressen vom Controller</UL> "},
        {STR_MSG_CONTROLLER_REDUNDANCY_PROBLEM,
         "Bei <0deviceid> treten Probleme mit der Redundanz auf. \334berpr\374fen Sie den Redundanz-Status, um "
         "N\344heres zu erfahren."},
        {STR_MSG_DEVICE_DISABLED, "<0deviceid> ist derzeit deaktiviert."},
        {STR_MSG_DEVICE_FAILED, "<0deviceid> ist ausgefallen."},
        {STR_MSG_DEVICE_NOT_CONFIGURED, "<0deviceid> ist nicht konfiguriert."},
        {STR_MSG_DEVICE_OK, "<0deviceid> funktioniert ordnungsgem\344\337."},
        {STR_MSG_FAN_DEGRADED,
         "Ein L\374ftermodul von <0device> ist ausgefallen. Tauschen Sie es aus, um eine ausreichende K\374hlung der "
         "Speichereinheit sicherzustellen."},
        {STR_MSG_FAN_FAILURE,
         "Beide L\374ftermodule auf <0device> sind ausgefallen. Tauschen Sie sie aus, um eine ausreichende K\374hlung "
         "der Speichereinheit sicherzustellen."},
        {STR_MSG_HARDWARE_HAS_OVERHEATED, "<0deviceid> ist \374berhitzt."},
        {STR_MSG_HARDWARE_IS_OVERHEATING, "<0deviceid> wird zu hei\337."},
        {STR_MSG_INVALID_HBA_FOR_THIS_CONTROLLER,
         "Der mit <0deviceid> verbundene HBA ist kein unterst\374tzter HBA f\374r diesen Controller. In der "
         "Produktdokumentation finden Sie eine Liste mit unterst\374tzten HBAs."},
        {STR_MSG_LDRIVE_EXPANDING,
         "Der aktuelle Array-Controller f\374hrt eine Kapazit\344tserweiterung, Erweiterung oder Umstellung auf "
         "<0deviceid> durch.<BR><BR>Weitere Kapazit\344tserweiterungen, Erweiterungen oder Umstellungen k\366nnen erst "
         "dann auf diesem Controller durchgef\374hrt werden, wenn der aktuelle Prozess abgeschlossen ist. Auch "
         "Konfigurations\344nderungen an einem anderen Array, das f\374r die Erweiterung oder Neuerstellung vorgemerkt "
         "ist, sind nicht m\366glich, solange dieser Vorgang nicht abgeschlossen ist. Ist nicht genutzter "
         "Speicherplatz vorhanden, k\366nnen zus\344tzliche logische Laufwerke erstellt werden. Die meisten anderen "
         "Konfigurations\344nderungen sind nicht erlaubt, bis dieser Vorgang abgeschlossen ist."},
        {STR_MSG_LDRIVE_READY_FOR_RECOVERY, "<0deviceid> wartet auf die Neuerstellung."},
        {STR_MSG_LDRIVE_RECOVERING,
         "Der Array-Controller erstellt <0deviceid> neu.<BR><BR>Konfigurations\344nderungen an logischen Laufwerken "
         "sind erst m\366glich, wenn die Neuerstellung abgeschlossen ist. Auch Konfigurations\344nderungen an einem "
         "anderen Array, das f\374r die Erweiterung oder Neuerstellung vorgemerkt ist, sind nicht m\366glich, solange "
         "dieser Vorgang nicht abgeschlossen ist. Ist nicht genutzter Speicherplatz vorhanden, k\366nnen "
         "zus\344tzliche logische Laufwerke erstellt werden. Die meisten anderen Konfigurations\344nderungen sind "
         "nicht erlaubt, bis dieser Vorgang abgeschlossen ist. "},
        {STR_MSG_NEED_UPDATED_CONFIGMOD_VERSION,
         "<0deviceid> wurde mit einer aktuelleren Software konfiguriert<BR><BR>Um einen Datenverlust zu verhindern, "
         "sind keine Konfigurations\344nderungen an diesem Controller erlaubt. Aktualisieren Sie auf die neueste "
         "Version, um mit der Konfiguration dieses Controllers fortfahren zu k\366nnen."},
        {STR_MSG_NOT_AVAILABLE, "<0device> ist noch nicht verf\374gbar."},
        {STR_MSG_PARITY_INITIALIZATION_NOT_COMPLETE,
         " Hintergrundparit\344tsinitialisierung ist derzeit in Warteschlange oder wird durchgef\374hrt auf "
         "<0deviceid>.  Wenn sich die Hintergrundparit\344tsinitialisierung in der Warteschlange befindet, wird sie "
         "gestartet, wenn I/O auf diesem Laufwerk ausgef\374hrt wird.  Nachdem die "
         "Hintergrundparit\344tsinitialisierung abgeschlossen ist, wird die Leistung des logischen Laufwerks "
         "verbessert. "},
        {STR_MSG_POWER_SUPPLY_CRITICAL,
         "Ein Netzteil von <0device> ist ausgefallen. Tauschen Sie es aus, um eine ordnungsgem\344\337e "
         "Stromversorgung der Speichereinheit sicherzustellen."},
        {STR_MSG_POWER_SUPPLY_DEGRADED,
         "Ein Netzteilmodul von <0device> ist beeintr\344chtigt. Tauschen Sie es aus, um eine ordnungsgem\344\337e "
         "Stromversorgung der Speichereinheit sicherzustellen."},
        {STR_MSG_PREDICITIVE_FAILURE, "<0deviceid> steht ein Ausfall bevor."},
        {STR_MSG_QUEUED_FOR_EXPANSION, "<0deviceid> wartet auf die Erweiterung."},
        {STR_MSG_REBUILDING,
         "Der Array-Controller erstellt <0deviceid> neu.<BR><BR>Konfigurations\344nderungen an logischen Laufwerken "
         "sind erst m\366glich, wenn die Neuerstellung abgeschlossen ist. Auch Konfigurations\344nderungen an einem "
         "anderen Array, das f\374r die Erweiterung oder Neuerstellung vorgemerkt ist, sind nicht m\366glich, solange "
         "dieser Vorgang nicht abgeschlossen ist. Ist nicht genutzter Speicherplatz vorhanden, k\366nnen "
         "zus\344tzliche logische Laufwerke erstellt werden. Die meisten anderen Konfigurations\344nderungen sind "
         "nicht erlaubt, bis dieser Vorgang abgeschlossen ist."},
        {STR_MSG_REDUNDANCY_FAIL_EXPANSION_IN_PROGRESS,
         "<0deviceid> wurde als Teil eines Paares redundanter Controller eingerichtet, aber es besteht "
         "vor\374bergehend keine Redundanz.<BR><BR>Die Redundanz ist vor\374bergehend deaktiviert, da gerade eine "
         "Kapazit\344tserweiterung, Erweiterung oder Umstellung durchgef\374hrt wird.<BR><BR>Die Redundanz wird "
         "aktiviert, sobald dieser Vorgang abgeschlossen ist. "},
        {STR_MSG_REDUNDANCY_FAIL_FIRMWARE_MISMATCH,
         "<0deviceid> wurde als Teil eines Paares redundanter Controller eingerichtet, aber es besteht keine "
         "Redundanz, weil die Firmware-Versionen auf den beiden Controllern unterschiedlich sind.<BR><BR>Aktualisieren "
         "Sie die Firmware auf den Controllern, um sicherzustellen, dass beide dieselbe Version verwenden. "},
        {STR_MSG_REDUNDANCY_FAIL_MODEL_MISMATCH,
         "<0deviceid> wurde als Teil eines Paares redundanter Controller eingerichtet, aber es besteht keine "
         "Redundanz, weil der Standby-Controller nicht dasselbe Modell ist.<BR><BR>Ein Paar redundanter Controller "
         "muss aus zwei Controllern desselben Typs bestehen, die dieselbe Firmware-Version verwenden.<BR><BR>Um dieses "
         "Problem zu beheben, verwenden Sie zwei Controller desselben Modells. "},
        {STR_MSG_REDUNDANCY_SECONDARY_STANDBY,
         "<0deviceid> arbeitet ordnungsgem\344\337 als redundanter Standby-Controller."},
        {STR_MSG_RETRIEVING_DATA, "Daten werden gelesen..."},
        {STR_MSG_SEL_DEVICE, "W\344hlen Sie ein verf\374gbares Ger\344t...."},
        {STR_MSG_STORAGE_ENCLOSURE_CRITICAL,
         "<0device> wird in einem kritischen Status betrieben. Den Grund f\374r diesen Status erfahren Sie in den "
         "zus\344tzlichen Statusmeldungen."},
        {STR_MSG_STORAGE_ENCLOSURE_DEGRADED,
         "<0device> wird in einem beeintr\344chtigten Status betrieben. Den Grund f\374r diesen Status erfahren Sie in "
         "den zus\344tzlichen Statusmeldungen."},
        {STR_MSG_TEMPERATURE_CRITICAL,
         "<0deviceid> ist \374berhitzt. \334berpr\374fen Sie die L\374fter, um sicherzustellen, dass die "
         "Speichereinheit ausreichend gek\374hlt wird, und \374berpr\374fen Sie die Umgebung, um sicherzustellen, dass "
         "eine angemessene Temperatur vorherrscht."},
        {STR_MSG_TEMPERATURE_WARNING,
         "<0deviceid> wird zu hei\337. \334berpr\374fen Sie die L\374fter, um sicherzustellen, dass die "
         "Speichereinheit ausreichend gek\374hlt wird, und \374berpr\374fen Sie die Umgebung, um sicherzustellen, dass "
         "eine angemessene Temperatur vorherrscht."},
        {STR_NOTE, "Wichtig: "},
        {STR_NOTE_EXPRESS_CONFIG_RAID_PERFORMANCE,
         "Die Angabe in der Spalte 'Leistung' bezieht sich auf die relative Schreibleistung der unterschiedlichen "
         "RAID-Typen. Die Leseleistung ist f\374r alle RAID-Typen 'hoch'. "},
        {STR_NOTE_SURFACE_SCAN_DELAY, "G\374ltiger Bereich: <0min> - <1max> Sekunden"},
        {STR_NOTIFY_PROMPT_WARN,
         "Sind Sie sicher?\n\nKeine der vorgenommenen \304nderungen werden gespeichert.\n\nW\344hlen Sie 'OK', um "
         "fortzufahren"},
        {STR_OPERATION_FAILURE,
         "Fehler bei Vorgang\n\nDer Vorgang wurde nicht erfolgreich abgeschlossen.\n<0errorDesc>\n\nGer\344t: "
         "<1deviceid>\nVorgang: <2operationid>\nFehlercode: <3errorcode>"},
        {STR_OPERATION_MODE, "Betriebsmodus: "},
        {STR_PDRIVE_NAME, "<0size> <1type> Laufwerk auf <2phydrivelocation>"},
        {STR_PDRIVE_NAME_ACTIVE_SPARE, "<0size> <1type> Laufwerk auf <2phydrivelocation> (Aktives Ersatzlaufwerk)"},
        {STR_PDRIVE_NAME_SPARE, "<0size> <1type> Laufwerk auf <2phydrivelocation> (Ersatzlaufwerk)"},
        {STR_PDRIVE_NAME_UNASSIGNED, "<0size> <1type> Nicht zugeordnetes Laufwerk auf <2phydrivelocation>"},
        {STR_PLEASE_WAIT, "Bitte warten..."},
        {STR_PORT_BOX_BAY, "Port <0port> : Geh\344use <1box> : Schacht <2bay>"},
        {STR_PORT_ID, "Port <0port> : SCSI-ID <1id>"},
        {STR_PREDICTIVE_FAILURE_IN_PARA, "(Bevorstehender Ausfall) "},
        {STR_REFRESHING, "Speichersystem wird aktualisiert..."},
        {STR_RESETTING, "Speichersystem wird zur\374ckgesetzt..."},
        {STR_RESYNC_ARRAY_LABEL, "Array ausw\344hlen zum Spiegeln mit <0array>"},
        {STR_RUN_LOCAL, "&Modus Lokale Anwendung"},
        {STR_RUN_REMOTE, "Modus &Remote-Dienst"},
        {STR_SAVING, "Konfiguration wird gespeichert..."},
        {STR_SHOW, "Anzeigen "},
        {STR_SLOT_LOCATION, "Steckplatz <0location>"},
        {STR_STEP, "Schritt <0number>: "},
        {STR_STORAGE_ENCLOSURE, "Speichereinheit <0BoxNumber>"},
        {STR_STORAGE_SYSTEM_NAME, "Speichersystem <0chassisname>"},
        {STR_SYSTEM_OPTIONS, "Systemoptionen f\374r "},
        {STR_TB, "TB"},
        {STR_TDRIVE_NAME, "Bandger\344t auf <0location>"},
        {STR_UNASSIGNED_DRIVE, "Nicht zugeordnet "},
        {STR_UNITS_SECONDS, "Sek"},
        {STR_UNUSED_SPACE_NAME, "Freier Speicherplatz, <0size>"},
        {STR_VIEW, "Anzeigen als "},
        {STR_VIEW_MANAGE_SELECT, "Anzeigen "},
        {OPERATION_FAILURE,
         "Fehler bei Vorgang\n\nDer Vorgang wurde nicht erfolgreich abgeschlossen.\n<0errorDesc>\n\nGer\344t: "
         "<1deviceid>\nVorgang: <2operationid>\nFehlercode: <3errorcode>"},
    };
    // The language code goes along with the expected texts, since this test is about what a lookup
    // returns after the switch. A wrong row and a failed switch would therefore both show up here,
    // while the tests on german() can only show a wrong row.
    expectLookupsAfterSwitch("de", quoted);
}

TEST_F(CatalogueTest, GermanOverlayKeepsEnglishForKeysWithoutARowAndTheKeyForAbsentOnes) {
    // The code and the word "Ja" are the only parts of this rule that depend on the language; the
    // rule itself is kept in the shared helper.
    expectTheOverlayRule("de", "Ja");
}

// Switching twice in a row is the point of this test: the second language has to replace what the
// first one put in place.
TEST_F(CatalogueTest, SwitchingFromFrenchToGermanLeavesNoFrenchText) {
    GUITranslator::SetLanguage("fr");
    GUITranslator::SetLanguage("de");
    // Every German row is looked up, including the empty ones, so a French text that survived the
    // switch fails with its key. A sample would not do, as a leftover could sit in just one row.
    for (const auto& row : german())
        EXPECT_EQ(bytes(GUITranslator::LoadStr(row.first.c_str())), row.second) << row.first;
    // Going back shows that the switch works in both directions and that French can be selected
    // again after German has replaced it.
    GUITranslator::SetLanguage("fr");
    // One short row is enough here, since "Oui" cannot come from the German or the English table.
    EXPECT_EQ(bytes(GUITranslator::LoadStr(STR_YES)), "Oui");
}

// The rule runs both ways: a German text where the English one is empty is as wrong as a missing
// translation. Filling or emptying an English row that German also carries therefore means
// changing the German row too.
TEST(GermanTable, TextsAreEmptyExactlyWhereTheEnglishTextIsEmpty) { expectEmptyWhereEnglishIsEmpty(german()); }

TEST(GermanTable, TextsKeepThePlaceholdersTagsLineBreaksAndEndBlanksOfTheEnglishText) {
    // The names listed below are those that the German texts use. The quoted row for
    // STR_MSG_HARDWARE_HAS_OVERHEATED, for example, begins with "<0deviceid>". Renaming a further
    // placeholder in a German text needs an entry in this list, even though filling it in would
    // work the same.
    const Rows rows = german();
    // Five placeholders renamed; only the digit selects the parameter.
    expectTheFormOfTheEnglishText(rows,
                                  {{STR_MSG_HARDWARE_HAS_OVERHEATED, "deviceid"},
                                   {STR_MSG_HARDWARE_IS_OVERHEATING, "deviceid"},
                                   {STR_MSG_TEMPERATURE_CRITICAL, "deviceid"},
                                   {STR_MSG_TEMPERATURE_WARNING, "deviceid"},
                                   {STR_MSG_PDRIVE_FAILED, "phydrivelocation"}},
                                  {});
    // Numbers have to rise from 0 in the order of reading, so a translation cannot swap two
    // parameters to suit its grammar. The sentence has to be built around the given order, as in
    // "<0size> <1type> Laufwerk auf <2phydrivelocation>".
    expectPlaceholdersNumberedFromZeroInOrder(rows);
}

// A letter outside the allowed set usually points to a text from another language or to a wrongly
// encoded byte, for example an accented French letter in a German row.
TEST(GermanTable, TextsUseOnlyTheGermanLettersOfLatin1) {
    const Rows rows = german();
    // The whole range of keys is held to all seven letters first; the next check narrows the set
    // for the last part of that range.
    expectOnlyTheseLetters(rows, keysFrom(ASSOCIATION_DATA_DRIVE, STR_YES), kGermanLetters);
    // From STR_NEXT onwards the set is smaller: it leaves out \326 and \334, the capital letters Ö
    // and Ü. A new text in this range that contains one of them, such as a sentence beginning with
    // "Überprüfen", needs the set extended.
    expectOnlyTheseLetters(rows, keysFrom(STR_NEXT, STR_YES), "\304\337\344\366\374");
}

TEST(GermanTable, TextsEqualTheEnglishTextOnlyWhereTheCatalogueSaysSo) {
    // These are the rows whose German text is the same as the English one: model names,
    // abbreviations, units, and words such as "Status" or "Name" that both languages share. The
    // list works as a record of intended matches, so a row left untranslated by mistake stands
    // out. When a German or English text changes so that the two become equal or stop being equal,
    // the key has to be added or removed here.
    expectEnglishTextExactlyFor(german(), {ATTR_NAME_ARRAY_NUMBER,
                                           ATTR_NAME_BUS,
                                           ATTR_NAME_TESSAL_REVISION_LEVEL,
                                           ATTR_NAME_CONTROLLER_NAME,
                                           ATTR_NAME_CONTROLLER_STATE,
                                           ATTR_NAME_DEVICE_ID,
                                           ATTR_NAME_ELEMENT_NAME,
                                           ATTR_NAME_FRIENDLY_NAME,
                                           ATTR_NAME_NAME_FORMAT,
                                           ATTR_NAME_OPERATIONAL_STATUS,
                                           ATTR_NAME_PORT,
                                           ATTR_NAME_SCSI_BUS,
                                           ATTR_NAME_SCSI_ID,
                                           ATTR_NAME_STATUS,
                                           ATTR_NAME_WWN,
                                           ATTR_VALUE_BATTERY_STATUS_OK,
                                           ATTR_VALUE_BUS_MODE_DUPLEX,
                                           ATTR_VALUE_BUS_MODE_SIMPLEX,
                                           ATTR_VALUE_BUS_TYPE_EISA,
                                           ATTR_VALUE_BUS_TYPE_FIBRE,
                                           ATTR_VALUE_BUS_TYPE_IP,
                                           ATTR_VALUE_BUS_TYPE_ISA,
                                           ATTR_VALUE_BUS_TYPE_PCI,
                                           ATTR_VALUE_BUS_TYPE_SCSI,
                                           ATTR_VALUE_CACHE_SIZE_SHIFT_FACTOR_KB,
                                           ATTR_VALUE_CACHE_SIZE_SHIFT_FACTOR_MB,
                                           ATTR_VALUE_CACHE_STATUS_OK,
                                           ATTR_VALUE_CONTROLLER_NAME_QUARVEL,
                                           ATTR_VALUE_CONTROLLER_NAME_DESSOR,
                                           ATTR_VALUE_CONTROLLER_NAME_ULVANE,
                                           ATTR_VALUE_CONTROLLER_NAME_MIRLOT,
                                           ATTR_VALUE_CONTROLLER_NAME_MIRLOT_LITE,
                                           ATTR_VALUE_CONTROLLER_NAME_TALVOREN,
                                           ATTR_VALUE_CONTROLLER_NAME_ORVENTH,
                                           ATTR_VALUE_CONTROLLER_NAME_BRILMAR,
                                           ATTR_VALUE_CONTROLLER_NAME_GASTOVE,
                                           ATTR_VALUE_CONTROLLER_NAME_NEBRIC,
                                           ATTR_VALUE_CONTROLLER_NAME_TROMIL,
                                           ATTR_VALUE_CONTROLLER_NAME_HALVERN,
                                           ATTR_VALUE_CONTROLLER_NAME_ZORLAND,
                                           ATTR_VALUE_CONTROLLER_NAME_WESKIL,
                                           ATTR_VALUE_CONTROLLER_NAME_DORVISH,
                                           ATTR_VALUE_CONTROLLER_NAME_PLENTAR,
                                           ATTR_VALUE_CONTROLLER_NAME_ORVATH,
                                           ATTR_VALUE_CONTROLLER_NAME_SAVOLT,
                                           ATTR_VALUE_CONTROLLER_NAME_TREMBOL,
                                           ATTR_VALUE_CONTROLLER_NAME_LUNDRAS,
                                           ATTR_VALUE_CONTROLLER_NAME_MESKOT,
                                           ATTR_VALUE_CONTROLLER_NAME_VIRNAX_JET,
                                           ATTR_VALUE_CONTROLLER_NAME_TOLVAST,
                                           ATTR_VALUE_CONTROLLER_NAME_KALDREN,
                                           ATTR_VALUE_CONTROLLER_NAME_WINTRAS,
                                           ATTR_VALUE_STORAGE_SYSTEM_NAME_HOLVANE_SAS_LFF,
                                           ATTR_VALUE_STORAGE_SYSTEM_NAME_HOLVANE_SAS_SFF,
                                           ATTR_VALUE_CONTROLLER_NAME_DUNMERIC,
                                           ATTR_VALUE_CONTROLLER_NAME_GRAVENT,
                                           ATTR_VALUE_CONTROLLER_NAME_STOLMEK,
                                           ATTR_VALUE_CONTROLLER_NAME_PARVISH_CL,
                                           ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL,
                                           ATTR_VALUE_FAN_STATUS_OK,
                                           ATTR_VALUE_INTERFACE_SAS,
                                           ATTR_VALUE_INTERFACE_SATA,
                                           ATTR_VALUE_LOCATION_REMOTE,
                                           ATTR_VALUE_POWER_SUPPLY_STATUS_REDUNDANT,
                                           ATTR_VALUE_RAID_0,
                                           ATTR_VALUE_RAID_4,
                                           ATTR_VALUE_RAID_5,
                                           ATTR_VALUE_RAID_6,
                                           ATTR_VALUE_REDUNDANCY_STATUS_OK,
                                           ATTR_VALUE_REDUNDANT_STATE_STANDBY,
                                           ATTR_VALUE_STATUS_OFFLINE,
                                           ATTR_VALUE_STATUS_OK,
                                           ATTR_VALUE_STATUS_ONLINE,
                                           ATTR_VALUE_TEMPERATURE_STATUS_OK,
                                           ATTR_VALUE_TRANSFER_MODE_ASYNC_NARROW,
                                           ATTR_VALUE_TRANSFER_MODE_ASYNC_WIDE,
                                           ATTR_VALUE_TRANSFER_MODE_SYNC_NARROW,
                                           ATTR_VALUE_TRANSFER_MODE_SYNC_WIDE,
                                           ATTR_VALUE_TRANSFER_MODE_ULTRA_2_NARROW,
                                           ATTR_VALUE_TRANSFER_MODE_ULTRA_2_WIDE,
                                           ATTR_VALUE_TRANSFER_MODE_ULTRA_320_NARROW,
                                           ATTR_VALUE_TRANSFER_MODE_ULTRA_320_WIDE,
                                           ATTR_VALUE_TRANSFER_MODE_ULTRA_3_NARROW,
                                           ATTR_VALUE_TRANSFER_MODE_ULTRA_3_WIDE,
                                           ATTR_VALUE_TRANSFER_MODE_ULTRA_NARROW,
                                           ATTR_VALUE_TRANSFER_MODE_ULTRA_WIDE,
                                           ATTR_VALUE_TYPE_ARRAY,
                                           ATTR_VALUE_TYPE_ARRAY_CONTROLLER,
                                           ATTR_VALUE_TYPE_INITIATOR,
                                           ATTR_VALUE_TYPE_MOD_ROOT,
                                           GUI_ATTR_NAME_STATUS,
                                           GUI_LINK_SSP_SETTINGS,
                                           GUI_NAME_STATUS_TYPE,
                                           GUI_OPERATION_WRITE_SSP,
                                           GUI_VALUE_STATUS_TYPE_INFO,
                                           GUI_VALUE_STATUS_TYPE_OK,
                                           HELP_RAID_CMP_PKW,
                                           HELP_RAID_CMP_MVR,
                                           STR_KDX,
                                           STR_KDXXE_TITLE,
                                           STR_ARRAYS,
                                           STR_ARRAY_NAME,
                                           STR_ARRAY_SHORT_NAME,
                                           STR_CONTROLLER_NAME_LOCATION,
                                           STR_CONTROLLER_VIRNAX_JET,
                                           STR_DETAILS,
                                           STR_ENDL,
                                           STR_GB,
                                           STR_KB,
                                           STR_MB,
                                           STR_MOD_ROOT_SHORT_NAME,
                                           STR_OK,
                                           STR_PREFERRED_CTRL_1,
                                           STR_PREFERRED_CTRL_2,
                                           STR_SETUP,
                                           STR_TB,
                                           STR_VERSION});
}

TEST(GermanTable, ColonsHaveABlankBeforeThemOnlyWhereTheEnglishTextHasOne) {
    // The English rows serve as the reference for each German text, so every German key that
    // contains " :" must also have an English row.
    const Rows english = rowsOf(Common::TextTables::english());
    // The rule runs one way only: a German text may drop the blank that the English one has, but
    // may not add one. "Port <0port> : Gehäuse <1box> : Schacht <2bay>" passes because the English
    // "Port <0port> : Box <1box> : Bay <2bay>" has it too. Only the presence of " :" is compared,
    // not how often it occurs.
    for (const auto& row : german())
        if (row.second.find(" :") != std::string::npos) {
            EXPECT_NE(english.at(row.first).find(" :"), std::string::npos) << row.first;
        }
}

// The first two checks fix which texts contain quotes at all, and the later ones fix what stands
// between them. Both are needed: the sets alone would accept a wrong button name, and the searches
// alone would not notice quotes in a text that should have none.
TEST(GermanTable, NamesOfButtonsOperationsAndSettingValuesStandBetweenSingleQuotes) {
    const Rows rows = german();
    // The expected set is wrapped in parentheses because the preprocessor splits macro arguments
    // at commas inside braces, but not at commas inside parentheses. The comparison is exact, so
    // adding the first quote to another help text in this range, or removing the last one from a
    // listed text, fails here.
    EXPECT_EQ(
        quotingKeys(rows, keysFrom(HELP_KDX_HELP, HELP_TASK_SSP_ST)),
        (std::set<std::string>{HELP_OVERVIEW_ADD_LD, HELP_OVERVIEW_RESYNC_MIRROR, HELP_OVERVIEW_SPLIT_MIRROR,
                               HELP_TASK_CREATE_LD_SECTORS, HELP_TASK_REDUNDANCY_MODE, HELP_TASK_REDUNDANCY_PATH}));
    // The range starts at STR_NEXT, so earlier messages with quotes, such as STR_DISCARD_WARNING
    // with its 'OK' and 'Abbrechen', are not expected in this set.
    EXPECT_EQ(quotingKeys(rows, keysFrom(STR_NEXT, STR_YES)),
              (std::set<std::string>{STR_NOTE_EXPRESS_CONFIG_RAID_PERFORMANCE, STR_NOTIFY_PROMPT_WARN,
                                     STR_WARNING_EXTENT, STR_WARNING_MAX_PDRIVES, STR_WARNING_MAX_PDRIVES_MIGR,
                                     STR_WARNING_RESET, STR_WELCOME_INIT_AUTO_WIZARD_DESC}));
    // The expected words are taken from the row of the operation itself. If the operation gets a
    // new German name, the help text that mentions it has to follow, or this check fails.
    EXPECT_NE(rows.at(HELP_OVERVIEW_RESYNC_MIRROR).find("'" + rows.at(OPERATION_WRITE_JOIN_ARRAY) + "'"),
              std::string::npos);
    EXPECT_NE(rows.at(HELP_OVERVIEW_SPLIT_MIRROR).find("'" + rows.at(OPERATION_WRITE_SPLIT_ARRAY) + "'"),
              std::string::npos);
    // These words are written out here and not taken from their rows. The 'hoch' is in lower case,
    // as it appears inside a sentence, while the value of the priority setting reads "Hoch";
    // changing that value therefore does not show up in this list.
    const std::pair<const char*, std::vector<const char*>> quoted[] = {
        {STR_WARNING_RESET, {"'OK'"}},
        {STR_WARNING_EXTENT, {"'Abbrechen'"}},
        {STR_WARNING_MAX_PDRIVES, {"'hoch'", "'OK'", "'Abbrechen'"}},
        {STR_WARNING_MAX_PDRIVES_MIGR, {"'hoch'", "'OK'", "'Abbrechen'"}},
        {STR_WELCOME_INIT_AUTO_WIZARD_DESC, {"'Weiter'"}},
    };
    // The search includes the quotes themselves, so a text that mentions the word without them
    // fails. Other words and further quotes in the same text are not looked at.
    for (const auto& entry : quoted)
        for (const char* name : entry.second)
            EXPECT_NE(rows.at(entry.first).find(name), std::string::npos) << entry.first;
}

// Covers rows that form families, where one deviating text would look odd beside its neighbours on
// the screen. Where the key contains the numbers of the text, the expected text is built from the
// same numbers; elsewhere the rows are listed in groups or found by the form of their key.
TEST(GermanTable, RepeatedValuesAndValueFamiliesReadAlike) {
    const Rows rows = german();
    // Read share first, write share second, in the order in which the key names them; the two add
    // up to 100 in each pair.
    const int ratios[][2] = {{0, 100}, {100, 0}, {10, 90}, {20, 80}, {25, 75}, {30, 70}, {40, 60},
                             {50, 50}, {60, 40}, {70, 30}, {75, 25}, {80, 20}, {90, 10}};
    for (const auto& ratio : ratios) {
        const std::string read = std::to_string(ratio[0]), write = std::to_string(ratio[1]);
        // The pair 25, 75 looks up ATTR_VALUE_CACHE_RATIO_25_75 and expects "25 % Lese-Cache, 75 %
        // Schreib-Cache". The blank before the percent sign is part of the German form; the
        // English row reads "25% Read / 75% Write" without it.
        EXPECT_EQ(rows.at("ATTR_VALUE_CACHE_RATIO_" + read + "_" + write),
                  read + " % Lese-Cache, " + write + " % Schreib-Cache");
    }
    // Rate 160 gives the key ATTR_VALUE_TRANSFER_RATE_160_MB_PER_SEC and the text "160 MB/s",
    // where the English text has "MB/Sec".
    for (const int rate : {5, 10, 20, 40, 80, 160, 320})
        EXPECT_EQ(rows.at("ATTR_VALUE_TRANSFER_RATE_" + std::to_string(rate) + "_MB_PER_SEC"),
                  std::to_string(rate) + " MB/s");
    // Counted because the rows are found by their prefix: without the count, a changed prefix
    // would let the loop pass without checking a single one of them.
    int disabledStates = 0;
    for (const auto& row : rows) {
        // The prefix ends with an underscore, so only keys that go on to name a reason are taken
        // in.
        if (row.first.rfind("ATTR_VALUE_CACHE_STATE_DISABLED_", 0) == 0) {
            ++disabledStates;
            // 19 is the length of the expected opening with its semicolon and final blank. The
            // reason that follows differs from row to row, so beyond this opening only the closing
            // full stop is fixed.
            EXPECT_EQ(row.second.compare(0, 19, "Cache deaktiviert; "), 0) << row.first;
            EXPECT_EQ(row.second.back(), '.') << row.first;
        }
        // The size is tested first because size() - 6 is unsigned: for a shorter key it would wrap
        // to a huge position, and compare() would throw. The same holds for the suffix of five
        // characters on the next line.
        const bool isFalse = row.first.size() > 6 && row.first.compare(row.first.size() - 6, 6, "_FALSE") == 0;
        const bool isTrue = row.first.size() > 5 && row.first.compare(row.first.size() - 5, 5, "_TRUE") == 0;
        // Limits the rule to attribute values, so a key of another family that happens to end in
        // _TRUE or _FALSE is not affected. Empty rows are passed over, because a German text stays
        // empty wherever the English one is.
        if (row.first.rfind("ATTR_VALUE_", 0) == 0 && !row.second.empty() && (isFalse || isTrue)) {
            // A key can end in only one of the two suffixes, so testing isFalse alone is enough to
            // choose the word.
            EXPECT_EQ(row.second, isFalse ? "Falsch" : "Wahr") << row.first;
        }
    }
    // Adding or removing a row with this prefix means changing the number.
    EXPECT_EQ(disabledStates, 11);
    // Each group lists keys whose German texts must be identical, followed by that text. The same
    // word comes from several attributes, such as "Deaktiviert" for the accelerator, the cache
    // status, the drive's write cache and the SSP state, so rewording it means editing every key
    // of its group.
    const std::pair<std::vector<const char*>, const char*> groups[] = {
        {{ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED, ATTR_VALUE_CACHE_STATUS_DISABLED,
          ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED, ATTR_VALUE_SSP_STATE_DISABLED},
         "Deaktiviert"},
        {{ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED, ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED, ATTR_VALUE_SSP_STATE_ENABLED},
         "Aktiviert"},
        {{ATTR_VALUE_BATTERY_STATUS_OK, ATTR_VALUE_CACHE_STATUS_OK, ATTR_VALUE_FAN_STATUS_OK,
          ATTR_VALUE_REDUNDANCY_STATUS_OK, ATTR_VALUE_STATUS_OK, ATTR_VALUE_TEMPERATURE_STATUS_OK},
         "OK"},
        {{ATTR_VALUE_EXPAND_PRIORITY_HIGH, ATTR_VALUE_REBUILD_PRIORITY_HIGH}, "Hoch"},
        {{ATTR_VALUE_EXPAND_PRIORITY_LOW, ATTR_VALUE_REBUILD_PRIORITY_LOW}, "Niedrig"},
        {{ATTR_VALUE_EXPAND_PRIORITY_MEDIUM, ATTR_VALUE_REBUILD_PRIORITY_MEDIUM}, "Mittel"},
    };
    for (const auto& group : groups)
        for (const char* key : group.first) EXPECT_EQ(rows.at(key), group.second) << key;
    // These three values join their two parts with a dash that has a blank on each side, as in
    // "Parallel - SCSI"; a bare hyphen would fail.
    for (const char* key :
         {ATTR_VALUE_INTERFACE_PARALLEL, ATTR_VALUE_INTERFACE_SAS_LOGICAL, ATTR_VALUE_INTERFACE_SATA_LOGICAL})
        EXPECT_NE(rows.at(key).find(" - "), std::string::npos) << key;
    // The drive names keep the English order and begin with the size.
    for (const char* key :
         {STR_PDRIVE_NAME, STR_PDRIVE_NAME_ACTIVE_SPARE, STR_PDRIVE_NAME_SPARE, STR_PDRIVE_NAME_UNASSIGNED})
        EXPECT_EQ(rows.at(key).rfind("<0size> <1type> ", 0), 0u) << key;
    // Only the two sizes are fixed in this note, each written with a blank before its unit; the
    // sentence around them can be reworded.
    EXPECT_NE(rows.at(STR_NOTE_ABOVE_502GB).find("502 GB"), std::string::npos);
    EXPECT_NE(rows.at(STR_NOTE_ABOVE_502GB).find("2 TB"), std::string::npos);
}

// Keys that have one English text in common are expected to have one German text in common as
// well, apart from the exceptions passed in. This keeps a term from being translated in two ways.
// The helper is given ranges of keys, and the values of attributes are in neither range; the
// groups in the test above cover some of those.
TEST(GermanTable, KeysShareTextsAsTheirEnglishTextsDoWithTheGermanExceptions) {
    const Rows rows = german();
    // Both exception lists are empty, so the rule holds without exceptions for associations and
    // attribute names.
    expectTheSharedTextsOf(rows, keysFrom(ASSOCIATION_DATA_DRIVE, ATTR_NAME_WWN_PORT), {}, {});
    // This range has a single pair of exceptions, made of a link and the operation it is named
    // after. A further pair that departs from the English sharing has to be entered here.
    expectTheSharedTextsOf(rows, keysFrom(GUI_ATTR_NAME_ARRAY_LIST, OPERATION_WRITE_UNLOCK_STORAGE_SYSTEM),
                           {{GUI_LINK_AUTOCONFIG, OPERATION_WRITE_AUTO_CONFIGURE_STORAGE}}, {});
    // The messages starting with STR_ are outside the two ranges above, so their four pairs are
    // compared one by one. The test of the English table holds the same four pairs equal, so both
    // languages repeat the same rows.
    for (const char* suffix : {"FAILURE", "FIRMWARE_FLASH_SUCCESS", "MODE", "SUCCESS"})
        EXPECT_EQ(rows.at(std::string("STR_OPERATION_") + suffix), rows.at(std::string("OPERATION_") + suffix))
            << suffix;
}

// A text that is the same in German and French is suspicious unless there is a known reason for
// it, so this test names the reasons and rejects every other match among the attribute values. It
// can catch a French text copied into a German row, which a comparison with English alone would
// not show.
TEST(GermanTable, AttributeValuesEqualTheFrenchOnlyForSharedEnglishEmptyRowsAndTheMirroredLevel) {
    const Rows rows = german(), french = rowsOf(Common::TextTables::french());
    // Every key in this set is also among the rows that equal the English text. The reverse does
    // not hold: ATTR_VALUE_STATUS_ONLINE reads the same in German and English but is missing here,
    // so its French text has to differ.
    const std::set<std::string> equalInBoth = {ATTR_VALUE_BATTERY_STATUS_OK,
                                               ATTR_VALUE_BUS_TYPE_EISA,
                                               ATTR_VALUE_BUS_TYPE_IP,
                                               ATTR_VALUE_BUS_TYPE_ISA,
                                               ATTR_VALUE_BUS_TYPE_PCI,
                                               ATTR_VALUE_BUS_TYPE_SCSI,
                                               ATTR_VALUE_CACHE_STATUS_OK,
                                               ATTR_VALUE_CONTROLLER_NAME_BRILMAR,
                                               ATTR_VALUE_CONTROLLER_NAME_DESSOR,
                                               ATTR_VALUE_CONTROLLER_NAME_DORVISH,
                                               ATTR_VALUE_CONTROLLER_NAME_DUNMERIC,
                                               ATTR_VALUE_CONTROLLER_NAME_GASTOVE,
                                               ATTR_VALUE_CONTROLLER_NAME_GRAVENT,
                                               ATTR_VALUE_CONTROLLER_NAME_HALVERN,
                                               ATTR_VALUE_CONTROLLER_NAME_KALDREN,
                                               ATTR_VALUE_CONTROLLER_NAME_LUNDRAS,
                                               ATTR_VALUE_CONTROLLER_NAME_MESKOT,
                                               ATTR_VALUE_CONTROLLER_NAME_MIRLOT,
                                               ATTR_VALUE_CONTROLLER_NAME_MIRLOT_LITE,
                                               ATTR_VALUE_CONTROLLER_NAME_NEBRIC,
                                               ATTR_VALUE_CONTROLLER_NAME_ORVATH,
                                               ATTR_VALUE_CONTROLLER_NAME_ORVENTH,
                                               ATTR_VALUE_CONTROLLER_NAME_PARVISH_CL,
                                               ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL,
                                               ATTR_VALUE_CONTROLLER_NAME_PLENTAR,
                                               ATTR_VALUE_CONTROLLER_NAME_QUARVEL,
                                               ATTR_VALUE_CONTROLLER_NAME_SAVOLT,
                                               ATTR_VALUE_CONTROLLER_NAME_STOLMEK,
                                               ATTR_VALUE_CONTROLLER_NAME_TALVOREN,
                                               ATTR_VALUE_CONTROLLER_NAME_TOLVAST,
                                               ATTR_VALUE_CONTROLLER_NAME_TREMBOL,
                                               ATTR_VALUE_CONTROLLER_NAME_TROMIL,
                                               ATTR_VALUE_CONTROLLER_NAME_ULVANE,
                                               ATTR_VALUE_CONTROLLER_NAME_VIRNAX_JET,
                                               ATTR_VALUE_CONTROLLER_NAME_WESKIL,
                                               ATTR_VALUE_CONTROLLER_NAME_WINTRAS,
                                               ATTR_VALUE_CONTROLLER_NAME_ZORLAND,
                                               ATTR_VALUE_FAN_STATUS_OK,
                                               ATTR_VALUE_INTERFACE_SAS,
                                               ATTR_VALUE_INTERFACE_SATA,
                                               ATTR_VALUE_RAID_0,
                                               ATTR_VALUE_RAID_4,
                                               ATTR_VALUE_RAID_5,
                                               ATTR_VALUE_RAID_6,
                                               ATTR_VALUE_REDUNDANCY_STATUS_OK,
                                               ATTR_VALUE_REDUNDANT_STATE_STANDBY,
                                               ATTR_VALUE_STATUS_OK,
                                               ATTR_VALUE_STORAGE_SYSTEM_NAME_HOLVANE_SAS_LFF,
                                               ATTR_VALUE_STORAGE_SYSTEM_NAME_HOLVANE_SAS_SFF,
                                               ATTR_VALUE_TEMPERATURE_STATUS_OK,
                                               ATTR_VALUE_TRANSFER_MODE_ULTRA_2_NARROW,
                                               ATTR_VALUE_TRANSFER_MODE_ULTRA_2_WIDE,
                                               ATTR_VALUE_TRANSFER_MODE_ULTRA_320_NARROW,
                                               ATTR_VALUE_TRANSFER_MODE_ULTRA_320_WIDE,
                                               ATTR_VALUE_TRANSFER_MODE_ULTRA_3_NARROW,
                                               ATTR_VALUE_TRANSFER_MODE_ULTRA_3_WIDE,
                                               ATTR_VALUE_TRANSFER_MODE_ULTRA_NARROW,
                                               ATTR_VALUE_TRANSFER_MODE_ULTRA_WIDE,
                                               ATTR_VALUE_TYPE_MOD_ROOT};
    // Both sides are truth values, so the check works in two directions: a listed key must match,
    // and an unlisted one must not. An empty German row counts as a reason to match, which forces
    // the French row to be empty too. ATTR_VALUE_RAID_1 is named separately because its German
    // text, "RAID 1+0", is shared with French but is not the English text, so it does not belong
    // in the set.
    for (const std::string& key :
         keysFrom(ATTR_VALUE_ACTION_ABSOLUTE, ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK))
        EXPECT_EQ(rows.at(key) == french.at(key),
                  equalInBoth.count(key) == 1 || rows.at(key).empty() || key == ATTR_VALUE_RAID_1)
            << key;
    // This row lies outside the range of attribute values, so it gets a check of its own.
    EXPECT_EQ(rows.at(STR_KDXXE_COPYRIGHT), french.at(STR_KDXXE_COPYRIGHT));
}

// The German STR_COMMAND_FAILURE quoted above shows the kind of layout meant: it has 11 line
// breaks, the number that the English table test counts in the English text.
TEST(GermanTable, MultiLineTextsAndTaggedHelpKeepTheirLayout) { expectTheLayoutsOfTheEnglishTexts(german()); }

TEST(GermanTable, TextsKeepTheNamesNumbersAndQuotesTheyMustShow) { expectTheNamesTheTextsKeep(german()); }

// Checks filled-in texts, not the patterns themselves. The expected sentences show that the digit
// alone picks the parameter and that the words after it have no effect, which is what allows the
// German texts to use other placeholder names than the English ones.
TEST_F(CatalogueTest, GermanPlaceholdersTakeTheParameterOfTheirDigitWhateverTheirName) {
    // Has to come first, because every text below is looked up in the language that is selected at
    // that moment.
    GUITranslator::SetLanguage("de");
    // The parameters are given in the order of the digits: 0 is the size, 1 the type and 2 the
    // location. The location keeps its English words because a parameter is put in as it is and
    // not translated.
    EXPECT_EQ(bytes(fill(STR_PDRIVE_NAME, "300 GB", "SAS", "Port 1I : Box 1 : Bay 2")),
              "300 GB SAS Laufwerk auf Port 1I : Box 1 : Bay 2");
    // Uses four parameters, which is the most that an English text may have. The last one replaces
    // <3status> inside the parentheses and leaves the closing one in place.
    EXPECT_EQ(bytes(fill(STR_LDRIVE_STATUS_REBUILD, "2", "72 GB", "RAID 5", "45 %")),
              "Logisches Laufwerk 2 (72 GB, RAID 5, wird neu erstellt 45 %)");
    // This is one of the rows whose placeholder has another name than in English, yet it is filled
    // in by its digit 0 like any other.
    EXPECT_EQ(bytes(fill(STR_MSG_HARDWARE_HAS_OVERHEATED, "Speichereinheit 1")), "Speichereinheit 1 ist \374berhitzt.");
    // Also a renamed placeholder. Only the beginning is compared, up to the blank after the
    // location, so the explanation that follows can change without touching this test.
    EXPECT_EQ(bytes(fill(STR_MSG_PDRIVE_FAILED, "Port 1I : Box 1 : Bay 3"))
                  .rfind("Das Laufwerk auf Port 1I : Box 1 : Bay 3 ", 0),
              0u);
    const std::string failure = bytes(fill(OPERATION_FAILURE, "Time-out", "KDX Weskil 60", "Create Array", "0x12"));
    // The two keys hold the same pattern and must also give the same result when filled in, so the
    // full text has to be spelled out only once, in the next check.
    EXPECT_EQ(failure, bytes(fill(STR_OPERATION_FAILURE, "Time-out", "KDX Weskil 60", "Create Array", "0x12")));
    // The error description is parameter 0 and stands on a line of its own before the device.
    // Passing the device first would put it in the place of the description.
    EXPECT_EQ(failure,
              "Fehler bei Vorgang\n\nDer Vorgang wurde nicht erfolgreich abgeschlossen.\nTime-out\n\n"
              "Ger\344t: KDX Weskil 60\nVorgang: Create Array\nFehlercode: 0x12");
    // The pattern begins with "<0deviceid>", which is 11 characters long, and the filled text
    // begins with the single character X. Cutting both off must leave equal remainders, which
    // shows that the <BR>, <UL> and <LI> tags in the rest of the message come through unchanged.
    EXPECT_EQ(bytes(fill(STR_MSG_CONTROLLER_NOT_PRESENT, "X")).substr(1),
              bytes(GUITranslator::LoadStr(STR_MSG_CONTROLLER_NOT_PRESENT)).substr(11));
    // The text has a tag but no placeholder: a letter follows the "<", so nothing is replaced and
    // the parameter is simply not used.
    EXPECT_EQ(bytes(fill(STR_LABEL_SPARE, "X")), "Ersatz-<BR>Laufwerk");
    // This text contains "<Servername>", which looks like a placeholder but has no digit after the
    // "<". It has to come out exactly as it was loaded, although a parameter is given.
    EXPECT_EQ(bytes(fill(STR_FUNCTION_DESCRIPTION, "X")), bytes(GUITranslator::LoadStr(STR_FUNCTION_DESCRIPTION)));
    // Makes sure that the text really contains the name in angle brackets; without it the
    // comparison above would prove nothing about such names.
    EXPECT_NE(bytes(GUITranslator::LoadStr(STR_FUNCTION_DESCRIPTION)).find("http://<Servername>:2301"),
              std::string::npos);
}

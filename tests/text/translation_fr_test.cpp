/*
 * Tests the French texts from two sides. The CatalogueTest cases switch the translator to French
 * and judge what lookups and filled placeholders give back, while the FrenchTable cases read the
 * table itself, mostly through french(), and hold it to rules on order, blanks, tags, letters,
 * colons and shared wording. Rules that are not peculiar to French live in helpers, which take the
 * rows and the exceptions French needs as arguments. Expected texts are written as ISO 8859-1
 * bytes, so translator results pass through bytes() before a comparison. One changed text may
 * therefore need a change in the quoted list, in an exception list and in a count.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/text/catalogue_fixture.h"
#include "tests/text/translation_rules_frde.h"

using namespace TranslationRules;
using Common::GUITranslator;

namespace translation_fr_test {

using TranslationRules::rowsOf;

// Builds a new Rows from the shared table on every call and returns it by value. A test that looks
// up several keys keeps the result in a local constant, so that the conversion runs once and
// references taken with at() stay valid until the test ends.
Rows french() { return rowsOf(Common::TextTables::french()); }

// The letters above ASCII that French texts use, as ISO 8859-1 bytes: à â ç è é ê î ô ù û.
const std::string kFrenchLetters = "\340\342\347\350\351\352\356\364\371\373";

// The raw table goes in here, not the Rows made from it, because the order of the entries and a
// key written twice have to be seen in the table itself. Every other FrenchTable test works on the
// rows.
TEST(FrenchTable, WritesTheSharedKeysOnceEachInTheirOrder) { expectTheSharedKeysInOrder(Common::TextTables::french()); }

// Takes the path a user interface takes: language switch first, then lookup by key. The other
// tests mostly state rules about form; this one pins exact wording, so rewording a quoted text in
// the table means rewording it here as well.
TEST_F(CatalogueTest, FrenchRowsReadAsTheCatalogueStatesThemAfterSwitchingToFrench) {
    // Accented letters are octal escapes because an octal escape ends after three digits. In
    // "affect\351e" the final e stays a letter of its own, whereas a hexadecimal escape would take
    // it in as a further digit. Adjacent literals are joined with nothing between them, so each
    // piece must carry the blank that separates it from the next. Blanks at the ends, as in
    // "Nombre de modules de batterie ", and double blanks inside a text belong to the expected
    // value and must survive reformatting.
    const std::vector<std::pair<const char*, const char*>> quoted = {
        {ASSOCIATION_DATA_DRIVE, "Unit\351 de donn\351es"},
        {ASSOCIATION_SPARE_DRIVE, "Unit\351 de secours"},
        {ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE, "Unit\351 non affect\351e"},
        {ATTR_NAME_BATTERY_PACK_COUNT, "Nombre de modules de batterie "},
        {ATTR_NAME_CONTROLLER_STATE, "Etat"},
        {ATTR_NAME_OPERATIONAL_STATUS, "Etat"},
        {ATTR_NAME_STATUS, "Etat"},
        {ATTR_NAME_DEVICE_ID, "ID"},
        {ATTR_NAME_SCSI_ID, "ID"},
        {ATTR_NAME_DRIVE_MODEL, "Mod\350le"},
        {ATTR_NAME_PRODUCT_ID, "Mod\350le"},
        {ATTR_NAME_ELEMENT_NAME, "Nom"},
        {ATTR_NAME_FRIENDLY_NAME, "Nom"},
        {ATTR_NAME_FIRMWARE_REVISION, "Version du microprogramme"},
        {ATTR_NAME_FIRMWARE_VERSION, "Version du microprogramme"},
        {ATTR_NAME_INTERFACE, "Type"},
        {ATTR_NAME_TYPE, "Type"},
        {ATTR_NAME_PORT, "Port"},
        {ATTR_NAME_SCSI_BUS, "Port"},
        {ATTR_NAME_SERIAL_NUMBER, "Num\351ro de s\351rie"},
        {ATTR_NAME_STORAGE_SYSTEM_BOARD_SERIAL_NUMBER, "Num\351ro de s\351rie"},
        {ATTR_NAME_TOTAL_BLOCKS, "Taille"},
        {ATTR_NAME_USEABLE_BLOCKS, "Taille"},
        {ATTR_NAME_LOCATION, "Emplacement"},
        {ATTR_NAME_DUPLEX_LOCATION, "Emplacement double"},
        {ATTR_VALUE_STATUS_DRIVE_IMPROPERLY_CONNECTED,
         " Au moins l'une des unit\351s physiques du module <0ID> de l'acc\351l\351rateur RAID a \351t\351 "
         "d\351plac\351e, est manquante ou est d\351fectueuse.<BR><BR>Pour r\351soudre ce probl\350me, r\351tablissez "
         "la configuration d'origine, ou supprimez le module RAID et enregistrez la nouvelle configuration. "},
        {ATTR_VALUE_RAID_1, "RAID 1+0"},
        {ATTR_VALUE_CACHE_RATIO_25_75, "25 % de lecture / 75 % d'\351criture"},
        {ATTR_VALUE_TRANSFER_RATE_160_MB_PER_SEC, "160 Mo/s"},
        {ATTR_VALUE_CACHE_SIZE_SHIFT_FACTOR_KB, "Ko"},
        {ATTR_VALUE_CACHE_SIZE_SHIFT_FACTOR_MB, "Mo"},
        {ATTR_VALUE_CACHE_STATE_DISABLED_LOW_BATTERIES, "Cache d\351sactiv\351 : batterie faible."},
        {ATTR_VALUE_INTERFACE_PARALLEL, "SCSI parall\350le"},
        {ATTR_VALUE_INTERFACE_SAS_LOGICAL, "SAS logique"},
        {ATTR_VALUE_INTERFACE_SATA_LOGICAL, "SATA logique"},
        {ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED, "D\351sactiv\351"},
        {ATTR_VALUE_CACHE_STATUS_DISABLED, "D\351sactiv\351"},
        {ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED, "D\351sactiv\351"},
        {ATTR_VALUE_SSP_STATE_DISABLED, "D\351sactiv\351"},
        {ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED, "Activ\351"},
        {ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED, "Activ\351"},
        {ATTR_VALUE_SSP_STATE_ENABLED, "Activ\351"},
        {ATTR_VALUE_BATTERY_STATUS_OK, "OK"},
        {ATTR_VALUE_CACHE_STATUS_OK, "OK"},
        {ATTR_VALUE_FAN_STATUS_OK, "OK"},
        {ATTR_VALUE_REDUNDANCY_STATUS_OK, "OK"},
        {ATTR_VALUE_STATUS_OK, "OK"},
        {ATTR_VALUE_TEMPERATURE_STATUS_OK, "OK"},
        {ATTR_VALUE_EXPAND_PRIORITY_HIGH, "Elev\351"},
        {ATTR_VALUE_REBUILD_PRIORITY_HIGH, "Elev\351"},
        {ATTR_VALUE_EXPAND_PRIORITY_LOW, "Faible"},
        {ATTR_VALUE_REBUILD_PRIORITY_LOW, "Faible"},
        {ATTR_VALUE_EXPAND_PRIORITY_MEDIUM, "Moyen"},
        {ATTR_VALUE_REBUILD_PRIORITY_MEDIUM, "Moyen"},
        {GUI_ATTR_NAME_STATUS, "Etat"},
        {GUI_LINK_ADD_CAPACITY_SETTINGS, "D\351velopper le module RAID "},
        {GUI_NAME_STATUS_TYPE, "Etat"},
        {HELP_RAID_CMP_HEADER, "Tableau 1 : Comparaison des m\351thodes RAID applicables au mat\351riel"},
        {HELP_RAID_SELECTION_HEADER, "Tableau 2 : Instructions de s\351lection d'une m\351thode RAID"},
        {HELP_TASK_CREATE_LD_SIZE, "Indiquez la taille souhait\351e pour l'unit\351 logique."},
        {OPERATION_MODE, "Mode d'op\351ration : "},
        {STR_ARRAY_NAME, "<0type> Module RAID <1id>"},
        {STR_ARRAY_NAME_WITH_SPARE, "<0type> Module RAID <1id> avec unit\351 de secours"},
        {STR_ARRAY_SHORT_NAME, "Module RAID <0id>"},
        {STR_BOX_BAY, "Casier <0box> : Compartiment <1bay>"},
        {STR_CLEARING, "Effacement de la configuration..."},
        {STR_COMMAND_FAILURE,
         "Une erreur s'est produite lors de la tentative d'enregistrement de la configuration.\nElle peut \352tre due "
         "\340 un dysfonctionnement mat\351riel ou \340 une modification de la configuration mat\351rielle avant "
         "l'ex\351cution de l'op\351ration indiqu\351e.\n\nPour r\351soudre ce probl\350me, proc\351dez de l'une des "
         "mani\350res suivantes :\n   - V\351rifiez les c\342bles d'alimentation ainsi que l'ensemble des connexions. "
         "R\351p\351tez ensuite l'op\351ration.\n   - Mettez \340 niveau le microprogramme du contr\364leur vers la "
         "derni\350re version.\n   - Reportez-vous \340 la documentation relative au produit afin de vous assurer que "
         "la configuration choisie est prise en charge.\n\nD\351tails de l'erreur :\n   P\351riph\351rique : "
         "<0deviceid>\n   Op\351ration : <1operationid>\n   Code d'erreur : <2errorcode>"},
        {STR_CONFIRM, "Confirmer "},
        {STR_CONTROLLER_NAME_LOCATION, "<0controller> <1location>"},
        {STR_DELETING, "Suppression..."},
        {STR_DIAG_GENERATING_REPORT, "G\351n\351ration d'un rapport de diagnostic..."},
        {STR_DISCARD_WARNING,
         "Avertissement :\n\nSi vous poursuivez, les modifications apport\351es au contr\364leur actuel\ndepuis le "
         "dernier enregistrement et l'actualisation qui en a r\351sult\351 ne seront pas prises en compte.\n\nCliquez "
         "sur OK pour continuer ou sur Annuler pour annuler l'op\351ration."},
        {STR_DRIVE_CAGE_NAME, "Panier de l'unit\351 (<0location>)"},
        {STR_ENDL, "\n"},
        {STR_FLASHING, "Flashage du microprogramme..."},
        {STR_GB, "Go"},
        {STR_INVALID_SIZE, "La taille doit \352tre comprise entre <0min> et <1max>."},
        {STR_KB, "Ko"},
        {STR_LABEL_SPARE, "Unit\351<BR>de secours"},
        {STR_LDRIVE_NAME, "Unit\351 logique <0id> (<1size>, <2raid>)"},
        {STR_LDRIVE_SELECT_RAID_TYPE, "Unit\351 logique <0id> - S\351lection du type RAID"},
        {STR_LDRIVE_SHORT_NAME, "Unit\351 logique <0id>"},
        {STR_LDRIVE_STATUS_DRIVE_IMPROPERLY_CONNECTED,
         "Unit\351 logique <0id> (<1size>, <2raid>, une unit\351 physique n'est pas correctement connect\351e)"},
        {STR_LDRIVE_STATUS_EXPAND, "Unit\351 logique <0id> (<1size>, <2raid>, d\351veloppement de <3status>)"},
        {STR_LDRIVE_STATUS_FAILED, "Unit\351 logique <0id> (<1size>, <2raid>, \351chec)"},
        {STR_LDRIVE_STATUS_HARDWARE_IS_OVERHEATING,
         "Unit\351 logique <0id> (<1size>, <2raid>, surchauffe du mat\351riel)"},
        {STR_LDRIVE_STATUS_INTERIM_RECOVERY,
         "Unit\351 logique <0id> (<1size>, <2raid>, r\351cup\351ration provisoire)"},
        {STR_LDRIVE_STATUS_NOT_AVAILABLE, "Unit\351 logique <0id> (<1size>, <2raid>, non disponible)"},
        {STR_LDRIVE_STATUS_NOT_CONFIGURED, "Unit\351 logique <0id> (<1size>, <2raid>, non configur\351)"},
        {STR_LDRIVE_STATUS_QUEUED_FOR_EXPANSION,
         "Unit\351 logique <0id> (<1size>, <2raid>, en attente de d\351veloppement)"},
        {STR_LDRIVE_STATUS_QUEUED_FOR_REBUILD,
         "Unit\351 logique <0id> (<1size>, <2raid>, en attente de reconstruction)"},
        {STR_LDRIVE_STATUS_READY_FOR_RECOVERY,
         "Unit\351 logique <0id> (<1size>, <2raid>, pr\352t pour la r\351cup\351ration)"},
        {STR_LDRIVE_STATUS_REBUILD, "Unit\351 logique <0id> (<1size>, <2raid>, reconstruction de <3status>)"},
        {STR_LDRIVE_STATUS_WRONG_DRIVE_REPLACED,
         "Unit\351 logique <0id> (<1size>, <2raid>, unit\351 physique remplac\351e incorrecte)"},
        {STR_LOADING, "Chargement..."},
        {STR_MB, "Mo"},
        {STR_MSG_BAD_REDUNDANCY_PATH, "<0ctrl> poss\350de un chemin d'acc\350s \340 la redondance erron\351. "},
        {STR_MSG_BATTERY_FAILED,
         "Une ou plusieurs des batteries de l'acc\351l\351rateur RAID de <0device> sont d\351fectueuses. Les "
         "op\351rations concernant l'acc\351l\351rateur RAID, telles que le d\351veloppement, l'extension et la "
         "migration, sont provisoirement suspendues jusqu'au remplacement des batteries. Pour identifier et remplacer "
         "les batteries d\351fectueuses, consultez le guide d'utilisation."},
        {STR_MSG_BATTERY_RECHARGING,
         "Une ou plusieurs des batteries de l'acc\351l\351rateur RAID de <0device> sont en train d'\352tre "
         "recharg\351es. Les op\351rations concernant l'acc\351l\351rateur RAID, telles que le d\351veloppement, "
         "l'extension et la migration, sont provisoirement suspendues jusqu'au chargement complet des batteries. Elles "
         "reprendront automatiquement \340 l'issue du chargement."},
        {STR_MSG_CACHE_DISABLED,
         "Le cache est d\351sactiv\351 pour <0deviceid>. Les op\351rations concernant l'acc\351l\351rateur RAID, "
         "telles que le d\351veloppement, l'extension et la migration, ne sont pas disponibles."},
        {STR_MSG_CACHE_DISABLED_EXPAND_IN_PROGRESS,
         "Le cache pour <0deviceid> est temporairement d\351sactiv\351, car une op\351ration de d\351veloppement de "
         "module RAID, de migration d'unit\351 logique ou d'extension d'unit\351 logique est en cours. Une fois "
         "celle-ci achev\351e, le cache sera r\351activ\351."},
        {STR_MSG_CACHE_DISABLED_LOW_RESOURCES,
         "<0deviceid> ne dispose pas de ressources suffisantes \340 l'heure actuelle pour pouvoir effectuer des "
         "op\351rations sur l'acc\351l\351rateur RAID.<BR><BR>Ces derni\350res sont provisoirement suspendues. "},
        {STR_MSG_CACHE_DISABLED_READ_ERROR,
         "Le cache est d\351sactiv\351 pour <0deviceid>. Une erreur s'est produite lors de la lecture des donn\351es "
         "qu'il contient. Les op\351rations concernant l'acc\351l\351rateur RAID, telles que le d\351veloppement, "
         "l'extension et la migration, ne sont pas disponibles."},
        {STR_MSG_CACHE_DISABLED_REQUIRES_REBOOT,
         "Le cache est temporairement d\351sactiv\351 pour <0deviceid>. Pour qu'il soit r\351activ\351, il est "
         "n\351cessaire de red\351marrer le contr\364leur. Jusque-l\340, les op\351rations concernant "
         "l'acc\351l\351rateur RAID, telles que le d\351veloppement, l'extension et la migration, resteront "
         "indisponibles."},
        {STR_MSG_CACHE_DISABLED_SNAPSHOT_IN_PROGRESS,
         "Le cache est temporairement d\351sactiv\351 pour <0deviceid>, car une analyse instantan\351e est en cours. "
         "Pour qu'il soit r\351activ\351, il est n\351cessaire de red\351marrer le contr\364leur. Jusque-l\340, les "
         "op\351rations concernant l'acc\351l\351rateur RAID, telles que le d\351veloppement, l'extension et la "
         "migration, resteront indisponibles."},
        {STR_MSG_CACHE_DISABLED_VALID_DATA,
         "Des donn\351es valides ont \351t\351 stock\351es dans le cache d'\351criture avec batterie de <0deviceid> "
         "lors de la derni\350re r\351initialisation ou mise sous tension de ce dernier.  Cela indique qu'il est "
         "possible que le syst\350me n'ait pas \351t\351 correctement arr\352t\351.  Le contr\364leur RAID a \351crit "
         "automatiquement ou a tent\351 d'\351crire ces donn\351es sur les unit\351s.  Ce message restera affich\351 "
         "jusqu'\340 la prochaine r\351initialisation ou jusqu'au prochain red\351marrage du contr\364leur."},
        {STR_MSG_CACHE_DISABLED_WRITE_ERROR,
         "Le cache est d\351sactiv\351 pour <0deviceid>. Une erreur s'est produite lors de l'\351criture de donn\351es "
         "dans celui-ci. Les op\351rations concernant l'acc\351l\351rateur RAID, telles que le d\351veloppement, "
         "l'extension et la migration, ne sont pas disponibles."},
        {STR_MSG_CACHE_NOT_CONFIGURED, "Le cache de <0deviceid> n'est pas configur\351."},
        {STR_MSG_CACHE_PROBLEM,
         "Un probl\350me li\351 au cache de <0deviceid> a \351t\351 d\351tect\351. V\351rifiez son \351tat."},
        {STR_MSG_CONTROLLER_COMMUNICATION_ERROR,
         "<0deviceid> ne peut pas \352tre configur\351. Le contr\364leur n'a pas r\351agi comme il se doit aux "
         "commandes de configuration. Un dysfonctionnement mat\351riel a peut-\352tre eu lieu.<BR><BR>Pour r\351soudre "
         "ce probl\350me, vous pouvez mettre en oeuvre les solutions suivantes :<UL><LI>V\351rifiez les c\342bles "
         "d'alimentation ainsi que l'ensemble des connexions. Utilisez ensuite l'option Actualiser pour tenter de "
         "communiquer avec le contr\364leur.<LI>Mettez \340 niveau le microprogramme du contr\364leur vers la "
         "derni\350re version.<LI>Reportez-vous \340 la documentation relative au produit afin de vous assurer que la "
         "configuration choisie est prise en charge.</UL> "},
        {STR_MSG_CONTROLLER_NOT_PRESENT,
         "<0deviceid> est absent. Il se peut qu'une ou plusieurs adresses IP aient \351t\351 d\351finies pour le "
         "contr\364leur avant sa suppression.<BR><BR>Vous pouvez r\351soudre ce probl\350me de l'une des mani\350res "
         "suivantes :<UL><LI>R\351ins\351rez le contr\364leur dans son emplacement.<LI>Supprimez toutes les adresses "
         "IP du contr\364leur.</UL> "},
        {STR_MSG_CONTROLLER_REDUNDANCY_PROBLEM,
         "Un probl\350me de redondance a \351t\351 d\351tect\351 pour <0deviceid>. Pour obtenir des d\351tails, "
         "v\351rifiez l'\351tat de la redondance."},
        {STR_MSG_DEVICE_DISABLED, "<0deviceid> est actuellement d\351sactiv\351."},
        {STR_MSG_DEVICE_FAILED, "<0deviceid> - Echec."},
        {STR_MSG_DEVICE_NOT_CONFIGURED, "<0deviceid> n'est pas configur\351."},
        {STR_MSG_DEVICE_OK, "<0deviceid> est op\351rationnel."},
        {STR_MSG_FAN_DEGRADED,
         "<0device> est dot\351 d'un module de ventilation d\351fectueux. Remplacez ce module afin de permettre le bon "
         "refroidissement du bo\356tier de stockage."},
        {STR_MSG_FAN_FAILURE,
         "Les deux modules de ventilation de <0device> sont tomb\351s en panne. Remplacez-les afin de permettre le bon "
         "refroidissement du bo\356tier de stockage."},
        {STR_MSG_HARDWARE_HAS_OVERHEATED, "<0device> - Surchauffe."},
        {STR_MSG_HARDWARE_IS_OVERHEATING, "<0device> est en surchauffe."},
        {STR_MSG_INVALID_HBA_FOR_THIS_CONTROLLER,
         "L'adaptateur de bus h\364te connect\351 \340 <0deviceid> n'est pas pris en charge par ce contr\364leur. Pour "
         "obtenir la liste des adaptateurs de bus h\364te compatibles, reportez-vous \340 la documentation relative au "
         "produit."},
        {STR_MSG_LDRIVE_EXPANDING,
         "Le contr\364leur RAID actuel r\351alise un d\351veloppement, une extension ou une migration de capacit\351 "
         "sur <0deviceid>.<BR><BR>Vous devez attendre la fin du processus pour pouvoir effectuer un nouveau "
         "d\351veloppement ou une nouvelle extension ou migration sur le contr\364leur. En outre, il est impossible de "
         "modifier la configuration d'un autre module RAID en attente de d\351veloppement ou de reconstruction tant "
         "que le processus n'est pas termin\351. Si de l'espace est inutilis\351, des unit\351s logiques "
         "suppl\351mentaires peuvent \352tre cr\351\351es. Dans le cas contraire, la plupart des modifications pouvant "
         "\352tre apport\351es \340 la configuration ne sont autoris\351es qu'\340 l'issue du processus."},
        {STR_MSG_LDRIVE_READY_FOR_RECOVERY, "<0deviceid> est en attente de reconstruction."},
        {STR_MSG_LDRIVE_RECOVERING,
         "Le contr\364leur RAID proc\350de \340 la reconstruction de <0deviceid>.<BR><BR>Vous devez attendre la fin de "
         "la reconstruction pour apporter des modifications \340 la configuration des unit\351s logiques du module "
         "RAID. En outre, il est impossible de modifier la configuration d'un autre module RAID en attente de "
         "d\351veloppement ou de reconstruction tant que le processus n'est pas termin\351. Si de l'espace est "
         "inutilis\351, des unit\351s logiques suppl\351mentaires peuvent \352tre cr\351\351es. Dans le cas contraire, "
         "la plupart des modifications pouvant \352tre apport\351es \340 la configuration ne sont autoris\351es "
         "qu'\340 l'issue du processus. "},
        {STR_MSG_NEED_UPDATED_CONFIGMOD_VERSION,
         "<0deviceid> a \351t\351 configur\351 \340 l'aide d'une version plus r\351cente du logiciel.<BR><BR>Pour "
         "\351viter la perte de donn\351es, les modifications de configuration du contr\364leur ne sont pas "
         "autoris\351es. Si vous souhaitez poursuivre la configuration du contr\364leur, proc\351dez d'abord \340 une "
         "mise \340 niveau vers la derni\350re version."},
        {STR_MSG_NOT_AVAILABLE, "<0deviceid> n'est pas encore disponible."},
        {STR_MSG_PARITY_INITIALIZATION_NOT_COMPLETE,
         " Une initialisation de parit\351 en arri\350re-plan est en attente ou en cours sur <0deviceid>.  Si elle est "
         "en attente, elle d\351marrera en m\352me temps que les E/S de l'unit\351.  A l'issue du processus, les "
         "performances de l'unit\351 logique s'am\351lioreront. "},
        {STR_MSG_POWER_SUPPLY_CRITICAL,
         "<0device> est dot\351 d'un bloc d'alimentation d\351fectueux. Remplacez ce bloc afin de garantir une "
         "alimentation \351lectrique conforme pour le bo\356tier de stockage."},
        {STR_MSG_POWER_SUPPLY_DEGRADED,
         "<0device> est dot\351 d'un bloc d'alimentation alt\351r\351. Remplacez ce bloc afin de garantir une "
         "alimentation \351lectrique conforme pour le bo\356tier de stockage."},
        {STR_MSG_PREDICITIVE_FAILURE, "Il est probable que <0deviceid> va bient\364t devenir inop\351rationnel."},
        {STR_MSG_QUEUED_FOR_EXPANSION, "<0deviceid> est en attente de d\351veloppement."},
        {STR_MSG_REBUILDING,
         "Le contr\364leur RAID proc\350de \340 la reconstruction de <0deviceid>.<BR><BR>Vous devez attendre la fin de "
         "la reconstruction pour apporter des modifications \340 la configuration des unit\351s logiques du module "
         "RAID. En outre, il est impossible de modifier la configuration d'un autre module RAID en attente de "
         "d\351veloppement ou de reconstruction tant que le processus n'est pas termin\351. Si de l'espace est "
         "inutilis\351, des unit\351s logiques suppl\351mentaires peuvent \352tre cr\351\351es. Dans le cas contraire, "
         "la plupart des modifications pouvant \352tre apport\351es \340 la configuration ne sont autoris\351es "
         "qu'\340 l'issue du processus."},
        {STR_MSG_REDUNDANCY_FAIL_EXPANSION_IN_PROGRESS,
         "<0deviceid> a \351t\351 configur\351 pour faire partie d'une paire redondante de contr\364leurs, mais la "
         "redondance est provisoirement d\351sactiv\351e.<BR><BR>Cela est d\373 au fait qu'un d\351veloppement ou une "
         "extension ou migration de capacit\351 est en cours.<BR><BR>La redondance sera activ\351e une fois le "
         "processus achev\351. "},
        {STR_MSG_REDUNDANCY_FAIL_FIRMWARE_MISMATCH,
         "<0deviceid> a \351t\351 configur\351 pour faire partie d'une paire redondante de contr\364leurs, mais la "
         "redondance n'est pas activ\351e en raison de la diff\351rence de version des microprogrammes install\351s "
         "sur les deux contr\364leurs.<BR><BR>Effectuez les mises \340 niveau n\351cessaires afin d'obtenir des "
         "versions de microprogramme identiques. "},
        {STR_MSG_REDUNDANCY_FAIL_MODEL_MISMATCH,
         "<0deviceid> a \351t\351 configur\351 pour faire partie d'une paire redondante de contr\364leurs, mais la "
         "redondance n'est pas activ\351e car le contr\364leur en mode Standby est de mod\350le "
         "diff\351rent.<BR><BR>Une paire redondante de contr\364leurs doit \352tre constitu\351e de deux "
         "contr\364leurs de m\352me type et doit avoir recours \340 la m\352me de microprogramme.<BR><BR>Pour "
         "r\351soudre ce probl\350me, utilisez deux contr\364leurs de mod\350le identique. "},
        {STR_MSG_REDUNDANCY_SECONDARY_STANDBY,
         "<0deviceid> est op\351rationnel en tant que contr\364leur redondant en mode Standby."},
        {STR_MSG_RETRIEVING_DATA, "R\351cup\351ration des donn\351es..."},
        {STR_MSG_SEL_DEVICE, "S\351lectionnez un p\351riph\351rique disponible...."},
        {STR_MSG_STORAGE_ENCLOSURE_CRITICAL,
         "L'\351tat de fonctionnement de <0device> est critique. Pour identifier la cause de cet \351tat, consultez "
         "les autres messages d'\351tat."},
        {STR_MSG_STORAGE_ENCLOSURE_DEGRADED,
         "<0device> fonctionne, mais est alt\351r\351. Pour identifier la cause de cet \351tat, consultez les autres "
         "messages d'\351tat."},
        {STR_MSG_TEMPERATURE_CRITICAL,
         "Une surchauffe de <0device> s'est produite. Assurez-vous que les ventilateurs permettent un refroidissement "
         "convenable du bo\356tier de stockage et que la temp\351rature ambiante est ad\351quate."},
        {STR_MSG_TEMPERATURE_WARNING,
         "<0device> est en surchauffe. Assurez-vous que les ventilateurs permettent un refroidissement convenable du "
         "bo\356tier de stockage et que la temp\351rature ambiante est ad\351quate."},
        {STR_NOTE, "Remarque : "},
        {STR_NOTE_EXPRESS_CONFIG_RAID_PERFORMANCE,
         "L'\351valuation figurant dans la colonne des performances s'applique aux performances d'\351criture "
         "relatives des divers types de module RAID. Les performances de lecture sont \351lev\351es pour l'ensemble "
         "des types de module. "},
        {STR_NOTE_SURFACE_SCAN_DELAY, "Plage valide : <0min> - <1max> secondes"},
        {STR_NOTIFY_PROMPT_WARN,
         "Confirmez-vous cette op\351ration ?\n\nLes modifications que vous avez effectu\351es ne seront pas "
         "enregistr\351es.\n\nCliquez sur OK pour continuer."},
        {STR_OPERATION_FAILURE,
         "Erreur li\351e \340 l'op\351ration\n\nL'op\351ration n'a pas pu \352tre "
         "effectu\351e.\n<0errorDesc>\n\nP\351riph\351rique : <1deviceid>\nOp\351ration : <2operationid>\nCode "
         "d'erreur : <3errorcode>"},
        {STR_OPERATION_MODE, "Mode d'op\351ration : "},
        {STR_PDRIVE_NAME, "Unit\351 (<0size>, <1type>) plac\351e au niveau de <2phydrivelocation>"},
        {STR_PDRIVE_NAME_ACTIVE_SPARE,
         "Unit\351 (<0size>, <1type>) plac\351e au niveau de <2phydrivelocation> (unit\351 de secours active)"},
        {STR_PDRIVE_NAME_SPARE,
         "Unit\351 (<0size>, <1type>) plac\351e au niveau de <2phydrivelocation> (unit\351 de secours)"},
        {STR_PDRIVE_NAME_UNASSIGNED, "Unit\351 (<0size>, <1type>) non affect\351e au niveau de <2phydrivelocation>"},
        {STR_PLEASE_WAIT, "Veuillez patienter..."},
        {STR_PORT_BOX_BAY, "Port <0port> : casier <1box> : Compartiment <2bay>"},
        {STR_PORT_ID, "Port <0port> : ID SCSI <1id>"},
        {STR_PREDICTIVE_FAILURE_IN_PARA, "(Notification de panne) "},
        {STR_REFRESHING, "Actualisation du syst\350me de stockage..."},
        {STR_RESETTING, "R\351initialisation du syst\350me de stockage..."},
        {STR_RESYNC_ARRAY_LABEL, "S\351lectionner le module RAID \340 mettre en miroir avec <0array>"},
        {STR_RUN_LOCAL, "Mode d'application &locale"},
        {STR_RUN_REMOTE, "Mode de service &distant"},
        {STR_SAVING, "Enregistrement de la configuration..."},
        {STR_SHOW, "Afficher "},
        {STR_SLOT_LOCATION, "Emplacement <0location>"},
        {STR_STEP, "Etape <0number> : "},
        {STR_STORAGE_ENCLOSURE, "Bo\356tier de stockage <0BoxNumber>"},
        {STR_STORAGE_SYSTEM_NAME, "Syst\350me de stockage <0chassisname>"},
        {STR_SYSTEM_OPTIONS, "Options syst\350me pour "},
        {STR_TB, "To"},
        {STR_TDRIVE_NAME, "Lecteur de bandes situ\351 au niveau de <0location>"},
        {STR_UNASSIGNED_DRIVE, "Non affect\351 "},
        {STR_UNITS_SECONDS, "s"},
        {STR_UNUSED_SPACE_NAME, "Espace inutilis\351, <0size>"},
        {STR_VIEW, "Afficher comme "},
        {STR_VIEW_MANAGE_SELECT, "Afficher "},
        {OPERATION_FAILURE,
         "Erreur li\351e \340 l'op\351ration\n\nL'op\351ration n'a pas pu \352tre "
         "effectu\351e.\n<0errorDesc>\n\nP\351riph\351rique : <1deviceid>\nOp\351ration : <2operationid>\nCode "
         "d'erreur : <3errorcode>"},
    };
    // The list is passed together with the language code, so the switch to "fr" and the lookups
    // happen in one call. Several keys may expect the same text, for instance "Etat" for both
    // ATTR_NAME_STATUS and GUI_NAME_STATUS_TYPE; the entries are paired by key, not by text.
    expectLookupsAfterSwitch("fr", quoted);
}

// Pins the order of fallback: a French row wins, a key that has no French row shows its English
// text, and a key found in neither shows itself. The caller thus gets something readable even when
// a translation is lacking.
TEST_F(CatalogueTest, FrenchOverlayKeepsEnglishForKeysWithoutARowAndTheKeyForAbsentOnes) {
    // "Oui" is the French sample the helper is to expect. It differs from the English word, so it
    // can tell a real switch of language from a lookup that merely fell back to English.
    expectTheOverlayRule("fr", "Oui");
}

// Blank texts are checked twice, once key by key against English and once by number. The
// comparison alone would still pass if a text vanished from both languages together; the counts
// below would then be off.
TEST(FrenchTable, TextsAreEmptyExactlyWhereTheEnglishTextIsEmpty) {
    const Rows rows = french();
    expectEmptyWhereEnglishIsEmpty(rows);
    // Each entry holds a range of keys, given by its first and last key, and the number of blank
    // French texts in it. The numbers add up to 41 + 30 + 76 + 0 + 16 = 163. The zero is a rule
    // too: from STR_KDX to STR_MSG_XSLT_NOT_SUPPORTED no text may be blank. Filling in a blank
    // text, or adding a blank one, means adjusting the number of its range along with the English
    // side.
    const std::pair<std::vector<std::string>, std::size_t> families[] = {
        {keysFrom(ASSOCIATION_DATA_DRIVE, ATTR_NAME_WWN_PORT), 41},
        {keysFrom(ATTR_VALUE_ACTION_ABSOLUTE, ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK), 30},
        {keysFrom(GUI_ATTR_NAME_ARRAY_LIST, OPERATION_WRITE_UNLOCK_STORAGE_SYSTEM), 76},
        {keysFrom(STR_KDX, STR_MSG_XSLT_NOT_SUPPORTED), 0},
        {keysFrom(STR_NEXT, STR_YES), 16},
    };
    // A wrong count does not end the loop, because EXPECT_EQ records the failure and goes on. One
    // run therefore reports every range that is off.
    for (const auto& family : families) {
        std::size_t empty = 0;
        // empty() gives a bool, which adds 1 for a blank text and 0 otherwise. at() is used since
        // the rows are constant and a key without a row must stop the test, not pass for a blank
        // text.
        for (const std::string& key : family.first) empty += rows.at(key).empty();
        // The first key of the range is added to the message, as two bare numbers would not tell
        // which of the five ranges failed.
        EXPECT_EQ(empty, family.second) << family.first.front();
    }
}

// A translation may move words about but must keep what the program and the display act on:
// numbered placeholders, markup, line breaks, and blanks at either end that keep a text apart from
// whatever is joined to it. French departs from the English form for two keys, and both are passed
// as exceptions.
TEST(FrenchTable, TextsKeepThePlaceholdersTagsLineBreaksAndEndBlanksOfTheEnglishText) {
    // The rows stay in a local because the reference named unknown further down points into them.
    const Rows rows = french();
    // One placeholder renamed; one text with a single paragraph break where English has two.
    expectTheFormOfTheEnglishText(rows, {{STR_MSG_NOT_AVAILABLE, "deviceid"}},
                                  {STR_MSG_REDUNDANCY_FAIL_UNKNOWN_REASON});
    // Takes the rows with no exceptions, so the texts excused above are held to this rule as well.
    // "<0type> Module RAID <1id>" meets it: the digits start at 0 and rise by one from left to
    // right. A translation that needs another word order has to be phrased so that the digits
    // still rise.
    expectPlaceholdersNumberedFromZeroInOrder(rows);
    // This key was excused from the comparison with English, so its form is stated by hand in the
    // next two checks. Without them its tags would go unchecked in this test.
    const std::string& unknown = rows.at(STR_MSG_REDUNDANCY_FAIL_UNKNOWN_REASON);
    // The parentheses around the vector are needed: the preprocessor does not treat braces as
    // grouping, so the comma between the two strings would otherwise split the macro's arguments.
    EXPECT_EQ(tags(unknown), (std::vector<std::string>{"<BR>", "<BR>"}));
    // Neither check is enough alone. The list of tags would also accept two breaks with words
    // between them, and this count would also accept a further tag elsewhere. Together they
    // require the two breaks to stand side by side, as one paragraph break.
    EXPECT_EQ(countOf(unknown, "<BR><BR>"), 1u);
}

// The permitted letters are all lower case, so an accented capital falls outside the set just as a
// letter foreign to French does. A text with a new accented letter needs that letter added to the
// set for its range, and to kFrenchLetters if it is absent there.
TEST(FrenchTable, TextsUseOnlyTheFrenchLettersOfLatin1AndNoCapitalBearsAnAccent) {
    const Rows rows = french();
    // The whole span of keys is measured against the full set first; the two calls after it repeat
    // part of the span with smaller sets.
    expectOnlyTheseLetters(rows, keysFrom(ASSOCIATION_DATA_DRIVE, STR_YES), kFrenchLetters);
    // This set lacks \371 (ù) but still has \373 (û), which the range needs:
    // STR_MSG_REDUNDANCY_FAIL_EXPANSION_IN_PROGRESS contains "d\373 au fait".
    expectOnlyTheseLetters(rows, keysFrom(STR_KDX, STR_MSG_XSLT_NOT_SUPPORTED), "\340\342\347\350\351\352\356\364\373");
    // Here both \371 and \373 are left out. With the call before it, this leaves ù to keys that
    // come ahead of STR_KDX.
    expectOnlyTheseLetters(rows, keysFrom(STR_NEXT, STR_YES), "\340\342\347\350\351\352\356\364");
    // compare(0, 4, ...) looks at the first four bytes, so what follows the word is free. The
    // check shows the capital E written plain, where careful French typography could also set it
    // with an accent.
    EXPECT_EQ(rows.at(STR_REDUNDANCY_STATUS).compare(0, 4, "Etat"), 0);
    EXPECT_EQ(rows.at(GUI_VALUE_STATUS_TYPE_ERROR), "Echec");
}

// Guards against rows that were copied from English and left that way. A French text may equal the
// English one where the word, name or symbol is the same in both languages, and each such key has
// to be named in the list.
TEST(FrenchTable, TextsEqualTheEnglishTextOnlyWhereTheCatalogueSaysSo) {
    // The list is meant to be complete, so a new key whose French and English texts agree must be
    // added, and a key that gains a wording of its own must be taken out. RAID levels 0, 4, 5 and
    // 6 are listed while ATTR_VALUE_RAID_1 is not, its French text being "RAID 1+0". STR_ENDL is
    // here because a line break has nothing to translate. Blank rows are a separate matter: the
    // ranges counted earlier hold 163 of them, more than this list has entries, so they are not
    // what it records.
    expectEnglishTextExactlyFor(french(), {ATTR_NAME_ACTION,
                                           ATTR_NAME_BUS,
                                           ATTR_NAME_DEVICE_ID,
                                           ATTR_NAME_INTERFACE,
                                           ATTR_NAME_NAME_FORMAT,
                                           ATTR_NAME_PORT,
                                           ATTR_NAME_SCSI_BUS,
                                           ATTR_NAME_SCSI_ID,
                                           ATTR_NAME_TYPE,
                                           ATTR_NAME_WWN,
                                           ATTR_VALUE_BATTERY_STATUS_OK,
                                           ATTR_VALUE_BUS_TYPE_EISA,
                                           ATTR_VALUE_BUS_TYPE_IP,
                                           ATTR_VALUE_BUS_TYPE_ISA,
                                           ATTR_VALUE_BUS_TYPE_PCI,
                                           ATTR_VALUE_BUS_TYPE_SCSI,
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
                                           ATTR_VALUE_LOCATION_LOCAL,
                                           ATTR_VALUE_RAID_0,
                                           ATTR_VALUE_RAID_4,
                                           ATTR_VALUE_RAID_5,
                                           ATTR_VALUE_RAID_6,
                                           ATTR_VALUE_REDUNDANCY_STATUS_OK,
                                           ATTR_VALUE_REDUNDANT_STATE_STANDBY,
                                           ATTR_VALUE_STATUS_OK,
                                           ATTR_VALUE_TEMPERATURE_STATUS_OK,
                                           ATTR_VALUE_TRANSFER_MODE_ULTRA_2_NARROW,
                                           ATTR_VALUE_TRANSFER_MODE_ULTRA_2_WIDE,
                                           ATTR_VALUE_TRANSFER_MODE_ULTRA_320_NARROW,
                                           ATTR_VALUE_TRANSFER_MODE_ULTRA_320_WIDE,
                                           ATTR_VALUE_TRANSFER_MODE_ULTRA_3_NARROW,
                                           ATTR_VALUE_TRANSFER_MODE_ULTRA_3_WIDE,
                                           ATTR_VALUE_TRANSFER_MODE_ULTRA_NARROW,
                                           ATTR_VALUE_TRANSFER_MODE_ULTRA_WIDE,
                                           ATTR_VALUE_TYPE_MOD_ROOT,
                                           GUI_LINK_SSP_SETTINGS,
                                           GUI_OPERATION_WRITE_SSP,
                                           GUI_VALUE_STATUS_TYPE_INFO,
                                           GUI_VALUE_STATUS_TYPE_OK,
                                           HELP_RAID_CMP_PKW,
                                           STR_KDX,
                                           STR_KDXXE_TITLE,
                                           STR_CONFIGURATION,
                                           STR_CONTROLLER_NAME_LOCATION,
                                           STR_ENDL,
                                           STR_MOD_ROOT_SHORT_NAME,
                                           STR_OK,
                                           STR_VERSION});
}

// French puts a blank before a colon, which a translator working from English easily forgets. This
// rule has no English counterpart to compare with, so the test walks the bytes of each text
// itself.
TEST(FrenchTable, EveryColonHasABlankBeforeItOutsideAddresses) {
    // The temporary returned by french() lives until the loop ends, because the range-based for
    // binds it to a reference. The references taken from row inside the body are therefore valid.
    for (const auto& row : french()) {
        const std::string& text = row.second;
        // Each search starts one past the colon just handled, so every colon is visited once and
        // the loop moves forward. When the colon is the last byte, pos + 1 equals the length; find
        // accepts that and returns npos, which ends the loop.
        for (std::size_t pos = text.find(':'); pos != std::string::npos; pos = text.find(':', pos + 1)) {
            // A colon counts as part of an address when a slash or a digit follows, which covers
            // both the one after a scheme and the one before a port number such as 2301. The
            // length test comes first, so a colon at the end of a text is not an address and needs
            // its blank. The cast is required because isdigit is undefined for negative values
            // other than EOF, and an accented letter is negative where char is signed.
            const bool address = pos + 1 < text.size() &&
                                 (text[pos + 1] == '/' || std::isdigit(static_cast<unsigned char>(text[pos + 1])));
            // "Port <0port> : ID SCSI <1id>" passes because byte pos - 1 is a blank. The test pos
            // > 0 comes before that read, so a colon opening a text fails the check and nothing is
            // read ahead of the string. The message ends at the offending colon, which tells apart
            // several colons in one text.
            EXPECT_TRUE(address || (pos > 0 && text[pos - 1] == ' ')) << row.first << ": " << text.substr(0, pos + 1);
        }
    }
}

// Many keys differ by a number or by the part of the device they describe, and their texts should
// follow one pattern. The test rebuilds the texts of numbered families from the numbers, and
// compares the remaining families with a fixed prefix or a fixed word.
TEST(FrenchTable, RepeatedValuesAndValueFamiliesReadAlike) {
    const Rows rows = french();
    // Each pair is the share for reading and the share for writing, in the order the key names
    // them, and each adds up to 100. The steps are uneven, 25/75 and 75/25 standing beside the
    // tens, so the pairs are listed and not computed.
    const int ratios[][2] = {{0, 100}, {100, 0}, {10, 90}, {20, 80}, {25, 75}, {30, 70}, {40, 60},
                             {50, 50}, {60, 40}, {70, 30}, {75, 25}, {80, 20}, {90, 10}};
    for (const auto& ratio : ratios) {
        // The numbers become strings because they serve twice, in the key and in the text. For
        // {25, 75} the key is ATTR_VALUE_CACHE_RATIO_25_75 and the text "25 % de lecture / 75 %
        // d'\351criture".
        const std::string read = std::to_string(ratio[0]), write = std::to_string(ratio[1]);
        // The key is put together as a string and not taken from a constant, which works because
        // the keys are spelled like their constants. A combination without a row makes at() throw,
        // and that ends the test at once.
        EXPECT_EQ(rows.at("ATTR_VALUE_CACHE_RATIO_" + read + "_" + write),
                  read + " % de lecture / " + write + " % d'\351criture");
    }
    // Built in the same way: 160 leads to ATTR_VALUE_TRANSFER_RATE_160_MB_PER_SEC and to "160
    // Mo/s". A new rate has to be added to this list by hand, as nothing here searches the rows
    // for further rates.
    for (const int rate : {5, 10, 20, 40, 80, 160, 320})
        EXPECT_EQ(rows.at("ATTR_VALUE_TRANSFER_RATE_" + std::to_string(rate) + "_MB_PER_SEC"),
                  std::to_string(rate) + " Mo/s");
    // Counts the rows the prefix test finds. The total is checked after the loop, since checks
    // inside a branch say nothing when the branch is not entered.
    int disabledStates = 0;
    // One pass serves two unrelated families, told apart by the spelling of the key: the reasons
    // for a disabled cache by their prefix, the truth values by prefix and suffix.
    for (const auto& row : rows) {
        // rfind with position 0 can match at the very start and nowhere else, so this asks whether
        // the key begins with the prefix, without searching the rest of it.
        if (row.first.rfind("ATTR_VALUE_CACHE_STATE_DISABLED_", 0) == 0) {
            ++disabledStates;
            // The prefix is 18 bytes long, counting the blanks on both sides of the colon; each
            // accented letter is a single byte in this encoding. Whoever changes the prefix must
            // change the 18 with it. ATTR_VALUE_CACHE_STATE_DISABLED_LOW_BATTERIES, "Cache
            // d\351sactiv\351 : batterie faible.", satisfies this check and the one for the full
            // stop.
            EXPECT_EQ(row.second.compare(0, 18, "Cache d\351sactiv\351 : "), 0) << row.first;
            EXPECT_EQ(row.second.back(), '.') << row.first;
        }
        // The size is tested first because it is unsigned: for a key shorter than six characters,
        // size() - 6 would wrap round to a huge position and compare would throw. The same goes
        // for the five characters of "_TRUE" in the next line.
        const bool isFalse = row.first.size() > 6 && row.first.compare(row.first.size() - 6, 6, "_FALSE") == 0;
        const bool isTrue = row.first.size() > 5 && row.first.compare(row.first.size() - 5, 5, "_TRUE") == 0;
        // The key must also start with ATTR_VALUE_, so other keys that happen to end this way are
        // left alone. Blank texts are skipped, because whether a text may be blank is settled
        // against English in an earlier test.
        if (row.first.rfind("ATTR_VALUE_", 0) == 0 && !row.second.empty() && (isFalse || isTrue)) {
            // Entering this branch means one of the two flags is set, so a key that is not the
            // false one must be the true one, and "Vrai" needs no test of its own.
            EXPECT_EQ(row.second, isFalse ? "Faux" : "Vrai") << row.first;
        }
    }
    // Without this total, renaming the keys would empty the prefix branch and the test would pass
    // having checked none of them. Adding or removing a reason for a disabled cache changes the
    // number.
    EXPECT_EQ(disabledStates, 11);
    // Each group joins the keys that must share one word with that word. Most of them are quoted
    // earlier too, but STR_VALUE_FAULT_TOLERANCE_HIGH and STR_VALUE_PERFORMACE_HIGH are tied to
    // "Elev\351" here and not in the quoted list. Gender and number matter when a key joins a
    // group, since French adjectives change with their noun and a shared word may not suit every
    // label.
    const std::pair<std::vector<const char*>, const char*> groups[] = {
        {{ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED, ATTR_VALUE_CACHE_STATUS_DISABLED,
          ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED, ATTR_VALUE_SSP_STATE_DISABLED},
         "D\351sactiv\351"},
        {{ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED, ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED, ATTR_VALUE_SSP_STATE_ENABLED},
         "Activ\351"},
        {{ATTR_VALUE_BATTERY_STATUS_OK, ATTR_VALUE_CACHE_STATUS_OK, ATTR_VALUE_FAN_STATUS_OK,
          ATTR_VALUE_REDUNDANCY_STATUS_OK, ATTR_VALUE_STATUS_OK, ATTR_VALUE_TEMPERATURE_STATUS_OK},
         "OK"},
        {{ATTR_VALUE_EXPAND_PRIORITY_HIGH, ATTR_VALUE_REBUILD_PRIORITY_HIGH, STR_VALUE_FAULT_TOLERANCE_HIGH,
          STR_VALUE_PERFORMACE_HIGH},
         "Elev\351"},
        {{ATTR_VALUE_EXPAND_PRIORITY_LOW, ATTR_VALUE_REBUILD_PRIORITY_LOW}, "Faible"},
        {{ATTR_VALUE_EXPAND_PRIORITY_MEDIUM, ATTR_VALUE_REBUILD_PRIORITY_MEDIUM}, "Moyen"},
    };
    // The text on the left is a std::string, so the comparison goes by content even though the
    // expected word is a plain pointer. The key is printed because the expected word alone would
    // fit several keys of the group.
    for (const auto& group : groups)
        for (const char* key : group.first) EXPECT_EQ(rows.at(key), group.second) << key;
    // The kind of interface is to follow the name directly, as in "SAS logique", without a dash
    // set off by blanks between the two. A hyphen inside a word would still be accepted.
    for (const char* key :
         {ATTR_VALUE_INTERFACE_PARALLEL, ATTR_VALUE_INTERFACE_SAS_LOGICAL, ATTR_VALUE_INTERFACE_SATA_LOGICAL})
        EXPECT_EQ(rows.at(key).find(" - "), std::string::npos) << key;
    // The drive names put size and type in parentheses after the word for drive.
    for (const char* key :
         {STR_PDRIVE_NAME, STR_PDRIVE_NAME_ACTIVE_SPARE, STR_PDRIVE_NAME_SPARE, STR_PDRIVE_NAME_UNASSIGNED})
        EXPECT_EQ(rows.at(key).rfind("Unit\351 (<0size>, <1type>) ", 0), 0u) << key;
    // The limit in the key's name has to appear with the French unit, Go for gigabytes, as STR_GB
    // has it. The words around it are left open.
    EXPECT_NE(rows.at(STR_NOTE_ABOVE_502GB).find("502 Go"), std::string::npos);
    // A check of its own for the second size: "502 Go" does contain a 2 followed by a blank, but
    // then comes G, so it cannot stand in for "2 To".
    EXPECT_NE(rows.at(STR_NOTE_ABOVE_502GB).find("2 To"), std::string::npos);
}

// Keys that share a text in English should share it in French, or the same thing would go by two
// names on screen. The rule is applied to two ranges of keys, each with its own exceptions, and
// then to four pairs that reach across ranges.
TEST(FrenchTable, KeysShareTextsAsTheirEnglishTextsDoWithTheFrenchExceptions) {
    const Rows rows = french();
    // The exception is a pair that reads differently in French: ATTR_NAME_DUPLEX_LOCATION is
    // "Emplacement double" and ATTR_NAME_LOCATION is "Emplacement". It goes in the last argument,
    // and the other list of exceptions stays empty.
    expectTheSharedTextsOf(rows, keysFrom(ASSOCIATION_DATA_DRIVE, ATTR_NAME_WWN_PORT), {},
                           {{ATTR_NAME_DUPLEX_LOCATION, ATTR_NAME_LOCATION}});
    // Here the exception stands in the third argument and the last is empty, the reverse of the
    // call above. The two lists mean different things, so a new pair has to go into the right one.
    expectTheSharedTextsOf(rows, keysFrom(GUI_ATTR_NAME_ARRAY_LIST, OPERATION_WRITE_UNLOCK_STORAGE_SYSTEM),
                           {{GUI_OP_WRITE_CREATE_ARRAY_SIMPLE, OPERATION_WRITE_CREATE_ARRAY}}, {});
    // These texts exist under two keys, one with STR_ in front and one without, and the STR_ key
    // lies outside the range just checked. MODE, for example, requires STR_OPERATION_MODE and
    // OPERATION_MODE both to read "Mode d'op\351ration : ". Editing one of the two alone fails
    // here.
    for (const char* suffix : {"FAILURE", "FIRMWARE_FLASH_SUCCESS", "MODE", "SUCCESS"})
        EXPECT_EQ(rows.at(std::string("STR_OPERATION_") + suffix), rows.at(std::string("OPERATION_") + suffix))
            << suffix;
}

// The rows go in without exceptions, so a French text has to follow the layout of its English text
// in every case the helper looks at. Reflowing a long message can break this even when the wording
// is right.
TEST(FrenchTable, MultiLineTextsAndTaggedHelpKeepTheirLayout) { expectTheLayoutsOfTheEnglishTexts(french()); }

// No exceptions are passed here either. The concern is content that translation must leave alone,
// such as names, figures and quoted words, which a fluent sentence could drop unnoticed.
TEST(FrenchTable, TextsKeepTheNamesNumbersAndQuotesTheyMustShow) { expectTheNamesTheTextsKeep(french()); }

// Follows texts through to the finished message: lookup in French, then replacement of each
// placeholder by the argument its digit selects. The word after the digit plays no part.
// "<0deviceid>" in STR_COMMAND_FAILURE takes the first argument, "<1deviceid>" in
// OPERATION_FAILURE the second.
TEST_F(CatalogueTest, FrenchPlaceholdersTakeTheParameterOfTheirDigitWhereverTheyStand) {
    // Has to come before the first fill, as the calls below name no language and rely on the one
    // set here.
    GUITranslator::SetLanguage("fr");
    // Arguments are inserted as they are. "300 GB" keeps its English unit and "Box 1 : Bay 2" its
    // English words, so a caller that wants them in French must pass them in French.
    EXPECT_EQ(bytes(fill(STR_PDRIVE_NAME, "300 GB", "SAS", "Port 1I : Box 1 : Bay 2")),
              "Unit\351 (300 GB, SAS) plac\351e au niveau de Port 1I : Box 1 : Bay 2");
    // Four placeholders, so "45 %" reaches "<3status>" as the fourth argument, counting from zero,
    // and lands before the closing parenthesis.
    EXPECT_EQ(bytes(fill(STR_LDRIVE_STATUS_REBUILD, "2", "72 GB", "RAID 5", "45 %")),
              "Unit\351 logique 2 (72 GB, RAID 5, reconstruction de 45 %)");
    // The placeholder is the first thing in this text and it is the one whose name differs from
    // the English, so this shows that the renaming does no harm to the replacement.
    EXPECT_EQ(bytes(fill(STR_MSG_NOT_AVAILABLE, "Module RAID A")), "Module RAID A n'est pas encore disponible.");
    // The placeholder is "<0BoxNumber>", with capitals after the digit, and is replaced like the
    // lower-case ones.
    EXPECT_EQ(bytes(fill(STR_STORAGE_ENCLOSURE, "3")), "Bo\356tier de stockage 3");
    // The order of the arguments is description, device, operation and error code, for
    // "<0errorDesc>" to "<3errorcode>". The result is kept because it is compared twice, with the
    // twin key and with the full text.
    const std::string failure = bytes(fill(OPERATION_FAILURE, "Time-out", "KDX Weskil 60", "Create Array", "0x12"));
    // The twin texts were compared as table rows before; here they must also agree once looked up
    // and filled, so it makes no difference to the reader which key a caller uses.
    EXPECT_EQ(failure, bytes(fill(STR_OPERATION_FAILURE, "Time-out", "KDX Weskil 60", "Create Array", "0x12")));
    EXPECT_EQ(failure,
              "Erreur li\351e \340 l'op\351ration\n\nL'op\351ration n'a pas pu \352tre effectu\351e.\nTime-out\n\n"
              "P\351riph\351rique : KDX Weskil 60\nOp\351ration : Create Array\nCode d'erreur : 0x12");
    // Tags and angle-bracketed words without a digit stay as they are.
    const std::string drive = bytes(fill(ATTR_VALUE_STATUS_DRIVE_IMPROPERLY_CONNECTED, "B"));
    // "<0ID>" has become B while the blanks around it are untouched.
    EXPECT_NE(drive.find(" du module B de "), std::string::npos);
    // The break tags have no digit after the bracket, so they must come through the same fill that
    // replaced "<0ID>".
    EXPECT_NE(drive.find("d\351fectueuse.<BR><BR>Pour"), std::string::npos);
    // Compares everything after the placeholder, list tags included. The filled text starts with
    // the one-character argument "X", the raw one with "<0deviceid>", which is 11 characters long,
    // hence 1 and 11. A longer argument or a renamed placeholder would shift these offsets.
    EXPECT_EQ(bytes(fill(STR_MSG_CONTROLLER_NOT_PRESENT, "X")).substr(1),
              bytes(GUITranslator::LoadStr(STR_MSG_CONTROLLER_NOT_PRESENT)).substr(11));
    // Two arguments are offered to a text that has no numbered placeholder, and it must come back
    // unchanged: surplus arguments are ignored, not appended.
    EXPECT_EQ(bytes(fill(STR_RUN_REMOTE_DESC, "X", "Y")), bytes(GUITranslator::LoadStr(STR_RUN_REMOTE_DESC)));
    EXPECT_NE(bytes(GUITranslator::LoadStr(STR_RUN_REMOTE_DESC)).find("http://<nom_h\364te>:2301"), std::string::npos);
}

}  // namespace translation_fr_test

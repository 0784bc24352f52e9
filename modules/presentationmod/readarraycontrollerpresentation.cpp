/*
 * Turns a controller's code name into the name shown to people. The code name is looked up by
 * exact key in a table filled from constant rows, and a family name stands in when the attribute
 * is absent or its value has no row. Which family name applies depends on the controller's
 * location. The function only reads attributes and returns a string, leaving publication to
 * others.
 */
#include "modules/presentationmod/readarraycontrollerpresentation.h"

#include "modules/presentationmod/display_families.h"
#include "modules/presentationmod/keyed_texts.h"
#include "schema/arraycontroller.h"

namespace Operations {

namespace {

namespace AC = Interface::StorageMod::ArrayController;

// Keys are the storage vocabulary's constants, so a lookup matches the attribute's value without
// repeating its text here. Row order has no effect, but a repeated key would let the later text
// replace the earlier one.
constexpr KeyedText kControllerNames[] = {
    {AC::ATTR_VALUE_CONTROLLER_NAME_BRENSIK, "KDX Brensik 5"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_BRILMAR, "KDX Brilmar 8"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_DREMLO, "KDX Dremlo 6"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_DUNMERIC, "KDX Dunmeric 12"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_FARLEN, "KDX Farlen 70"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_FENTRAS, "KDX Fentras 3"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_GALMIR, "KDX Galmir 7"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_GASTOVE, "KDX Gastove 2"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_HALVERN, "KDX Halvern 20"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_HOLVANE_SAS, "KDX Holvane SAS"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_JORVEK, "KDX Jorvek 9"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_KALDREN, "KDX Kaldren 24"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_KOSSEL, "KDX Kossel 11"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_LUNDRAS, "KDX Lundras 14"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_MESKOT, "KDX Meskot 16"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_MIRLOT, "KDX Mirlot 1"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_NEBRIC, "KDX Nebric 2x"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_ORVATH, "KDX Orvath 40"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_ORVENTH, "KDX Orventh 3x"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_CL, "KDX Parvish CL"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL, "KDX Parvish EL"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_PESKAL, "KDX Peskal 18"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_PLENTAR, "KDX Plentar 2"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_QUARVEL, "KDX Quarvel 1x"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_QUESSEL, "KDX Quessel 22"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_SAVOLT, "KDX Savolt 8"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_STOLMEK, "KDX Stolmek 4"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_SUPER_VIRNAX, "KDX Super Virnax"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_TALVOREN, "KDX Talvoren 4x"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_TOLVAST, "KDX Tolvast 30"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_TREMBOL, "KDX Trembol 5x"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_TROMIL, "KDX Tromil 31"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_ULVANE, "KDX Ulvane 1"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_VIRNAX_JET, "KDX Virnax Jet"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_VOSKAR, "KDX Voskar 50"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_WESKIL, "KDX Weskil 60"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_WINTRAS, "KDX Wintras 32"},
    {AC::ATTR_VALUE_CONTROLLER_NAME_ZORLAND, "KDX Zorland 6x"},
};
static_assert(sizeof(kControllerNames) / sizeof(kControllerNames[0]) == 38, "one row per controller code name");

// Starts empty and is filled by the first lookup. Use it with kControllerNames only: once it holds
// entries, keyedTextIn no longer looks at the rows it is given.
KeyedTextTable s_ControllerMarketingNameList;

}  // namespace

Common::string controllerMarketingNameFor(const Core::Device& controller) {
    // A controller without a location attribute counts as not remote, so it falls back to the host
    // family name.
    const bool remote = controller.hasAttribute(AC::ATTR_NAME_LOCATION) &&
                        controller.getValueFor(AC::ATTR_NAME_LOCATION) == AC::ATTR_VALUE_LOCATION_REMOTE;
    const Common::string fallback(remote ? kExternalStorageFamilyName : kHostControllerFamilyName);
    // The presence check comes before the value is asked for, so a controller with no code name
    // never reaches the table.
    if (!controller.hasAttribute(AC::ATTR_NAME_CONTROLLER_NAME)) return fallback;
    return keyedTextIn(s_ControllerMarketingNameList, kControllerNames,
                       controller.getValueFor(AC::ATTR_NAME_CONTROLLER_NAME), fallback);
}

}  // namespace Operations

// The RAID levels a controller lets a logical drive take, with the stripe sizes of each level
// and its default: sized from the controller's own maxima where it reports them, otherwise
// from its model.
#include "commands/commandtraits.h"
#include "commands/sensecontrollercommand.h"
#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "schema/arraycontroller.h"
#include "schema/raid_levels.h"
#include "storage/finders/controller_finders.h"
#include "storage/readstoragesysteminfo.h"
#include "storage/reader_publishing.h"

namespace Operations {

namespace {

namespace AC = Interface::StorageMod::ArrayController;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace CAP = Interface::KELMMod::Capability;
using ReaderPublishing::decimal;
typedef Common::shared_ptr<Core::Capability> CapabilityPtr;

// What a model changes of the parity levels' defaults, and whether it admits stripes of 256
// and 512 blocks in the model-table form.
struct ModelRow {
    // Compared for equality with the controller's name attribute; modelRow takes the first row
    // that matches.
    const char* model;
    // The defaults are decimal text because the stripe builders compare them with the text of each
    // size. A default that is not among the sizes offered marks none of them.
    const char* raid5Default;
    const char* raid50Default;
    const char* raid6Default;
    // The two flags are picked by a level's parity-drive count, not by its name: a count of one
    // reads raid5Large, any other non-zero count raid6Large.
    bool raid5Large;
    bool raid6Large;
};

// Pastes CODE onto the controller-name prefix, so a row can only name a constant the schema
// declares; a misspelt code fails to compile.
#define KDX_MODEL(CODE, R5, R50, R6, L5, L6) \
    { AC::ATTR_VALUE_CONTROLLER_NAME_##CODE, R5, R50, R6, L5, L6 }
// After the code come the RAID 5, RAID 50 and RAID 6 defaults, then the two large-stripe flags.
// BRILMAR, for example, offers RAID 5 the sizes 16 to 512 with 128 as default, while its RAID 6
// stops at 128 with 32 as default.
constexpr ModelRow kModels[] = {
    KDX_MODEL(WESKIL, "256", "32", "256", true, true),       KDX_MODEL(HALVERN, "128", "32", "32", true, true),
    KDX_MODEL(QUESSEL, "128", "32", "32", true, true),       KDX_MODEL(SUPER_VIRNAX, "128", "32", "32", true, true),
    KDX_MODEL(HOLVANE_SAS, "128", "32", "32", true, true),   KDX_MODEL(FARLEN, "128", "32", "32", true, true),
    KDX_MODEL(VOSKAR, "128", "32", "32", true, true),        KDX_MODEL(PLENTAR, "128", "32", "32", true, true),
    KDX_MODEL(TOLVAST, "128", "32", "32", true, true),       KDX_MODEL(STOLMEK, "128", "32", "32", true, true),
    KDX_MODEL(TROMIL, "128", "32", "32", true, true),        KDX_MODEL(MIRLOT, "128", "32", "32", true, true),
    KDX_MODEL(DUNMERIC, "128", "32", "32", true, true),      KDX_MODEL(WINTRAS, "128", "32", "32", true, true),
    KDX_MODEL(LUNDRAS, "128", "32", "32", true, true),       KDX_MODEL(MESKOT, "128", "32", "32", true, true),
    KDX_MODEL(DREMLO, "128", "128", "32", true, true),       KDX_MODEL(GALMIR, "128", "128", "32", true, true),
    KDX_MODEL(KOSSEL, "128", "128", "32", true, true),       KDX_MODEL(BRENSIK, "128", "128", "32", true, true),
    KDX_MODEL(JORVEK, "128", "128", "32", true, true),       KDX_MODEL(PESKAL, "128", "128", "32", true, true),
    KDX_MODEL(FENTRAS, "128", "128", "32", true, true),      KDX_MODEL(KALDREN, "32", "32", "32", true, true),
    KDX_MODEL(BRILMAR, "128", "32", "32", true, false),      KDX_MODEL(NEBRIC, "128", "32", "32", true, false),
    KDX_MODEL(TALVOREN, "128", "32", "32", true, false),     KDX_MODEL(ZORLAND, "128", "32", "32", true, false),
    KDX_MODEL(PARVISH_EL, "128", "32", "128", false, false),
};
#undef KDX_MODEL
// Adding or removing a row means changing this count too, or the build stops here.
static_assert(sizeof(kModels) / sizeof(kModels[0]) == 29, "one row per model the table names");

// Used for a name the table lacks: the parity levels default to 32 and get no 256 or 512.
const ModelRow kOtherModel = {"", "32", "32", "32", false, false};

// The result refers to a static table, so the row and its text outlive the call. A name that
// equals no row yields kOtherModel, so callers have no missing row to handle.
const ModelRow& modelRow(const Common::string& name) {
    for (const ModelRow& row : kModels)
        if (name == row.model) return row;
    return kOtherModel;
}

// One level of the tree: its stripe ceiling in the identify-driven form and its default.
struct Level {
    const char* raid;
    // Read by identifiedStripes alone; the model-table form is bounded by its two size lists
    // instead.
    unsigned int ceiling;
    const char* defaultStripe;
};

// Offered to every level in the model-table form; kLargeSizes is added only where
// admitsLargeStripes agrees.
const char* const kModelTableSizes[] = {"16", "32", "64", "128"};
const char* const kLargeSizes[] = {"256", "512"};
constexpr unsigned int kSmallestStripe = 16;

// Makes the class node under which the possible values hang as instances. Both the RAID level and
// the stripe size use it, each as a single-valued string with a closed range.
CapabilityPtr textClass(const char* name) {
    return CapabilityPtr(new Core::CapabilityClass(name, CAP::ATTR_VALUE_INSTANCE_TYPE_STRING,
                                                   CAP::ATTR_VALUE_CARDINALITY_SINGLE, CAP::ATTR_VALUE_ACTION_NONE,
                                                   CAP::ATTR_VALUE_INSTANCE_RANGE_CLOSED));
}

void attach(const CapabilityPtr& parent, const CapabilityPtr& child) {
    Core::CapabilityPublisher::Publish(*parent, child);
}

// Stripe sizes work out isDefault by comparing with the level's default; RAID levels pass false,
// so no level is marked as the default one.
CapabilityPtr instance(const Core::AttributeValue& value, bool isDefault) {
    return CapabilityPtr(new Core::CapabilityInstance(value, isDefault, false));
}

// Presence is tested first, so a missing attribute counts as a mismatch and its value is not asked
// for.
bool hasText(const Core::Device& device, const char* name, const char* value) {
    return device.hasAttribute(name) && device.getValueFor(name) == value;
}

bool hasPrivateText(const Core::Device& device, const char* name, const char* value) {
    return device.hasPrivateAttribute(name) && device.getPrivateValueFor(name).toString() == value;
}

// A level's stripes follow its parity drives: none (RAID 0 and the mirrors), one (RAID 4 and 5) or two (RAID 6).
unsigned char parityDrivesOf(const Level& level) {
    // A level name the schema does not know counts as having no parity. It then takes the RAID 0/1
    // maximum and, in the model-table form, the large stripes.
    const Schema::RaidLevel* row = Schema::raidLevelNamed(level.raid);
    return row != nullptr ? row->parityDrives : 0;
}

uint16_t maximumFor(const Level& level, const _IDENTIFY_CONTROLLER& identify) {
    const unsigned char parity = parityDrivesOf(level);
    if (parity == 1) return identify.wMaximumRAID45StripeSize;
    if (parity == 2) return identify.wMaximumRAID6StripeSize;
    return identify.wMaximumRAID01StripeSize;
}

// In the model-table form the mirrors always admit the large stripes, the parity levels as the model says.
bool admitsLargeStripes(const Level& level, const ModelRow& model) {
    const unsigned char parity = parityDrivesOf(level);
    if (parity == 0) return true;
    return parity == 1 ? model.raid5Large : model.raid6Large;
}

// The powers of two from 16 up to the smaller of the level's ceiling and the controller's maximum.
CapabilityPtr identifiedStripes(const Level& level, const _IDENTIFY_CONTROLLER& identify) {
    CapabilityPtr stripes = textClass(LD::ATTR_NAME_STRIPE_SIZE);
    // With a ceiling of 512 and a maximum of 256 the loop gives 16, 32, 64, 128 and 256. A maximum
    // below 16 gives a stripe class with no sizes, and a default above the maximum leaves no size
    // marked.
    const unsigned int maximum = maximumFor(level, identify);
    for (unsigned int size = kSmallestStripe; size <= level.ceiling && size <= maximum; size *= 2)
        attach(stripes, instance(Core::AttributeValue(size), decimal(size) == level.defaultStripe));
    return stripes;
}

// The level's ceiling is not consulted here: the lists end at 128, or at 512 when `large` is set,
// so 1024 appears only in the identify-driven form.
CapabilityPtr modelStripes(const Level& level, bool large) {
    CapabilityPtr stripes = textClass(LD::ATTR_NAME_STRIPE_SIZE);
    for (const char* size : kModelTableSizes)
        attach(stripes, instance(Core::AttributeValue(size), Common::string(size) == level.defaultStripe));
    if (large)
        for (const char* size : kLargeSizes)
            attach(stripes, instance(Core::AttributeValue(size), Common::string(size) == level.defaultStripe));
    return stripes;
}

// The first array controller under the storage system.
Common::shared_ptr<Core::Device> firstController(const Common::shared_ptr<Core::Device>& unit) {
    // The search runs downwards from the unit and matches on the type attribute; the caller still
    // has to check that something was found.
    Core::DeviceFinder finder(unit);
    finder.AddAttribute(
        Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER));
    return finder.find(Core::DeviceFinder::DOWN);
}

// Under the RAID class, each level the controller offers with the stripe sizes it admits:
// from the controller's own maxima where it reports them, otherwise from its model.
void attachLevels(const CapabilityPtr& root, Schema::ArrayController& controller,
                  const _IDENTIFY_CONTROLLER& identify) {
    const Common::string name = controller.hasAttribute(AC::ATTR_NAME_CONTROLLER_NAME)
                                    ? controller.getValueFor(AC::ATTR_NAME_CONTROLLER_NAME)
                                    : Common::string();
    const ModelRow& model = modelRow(name);
    // The RAID 0/1 maximum alone decides the form for all levels. When it is zero, the other two
    // maxima are ignored and every level uses the model table.
    const bool fromIdentify = identify.wMaximumRAID01StripeSize != 0;
    const bool pkw = hasText(controller, AC::ATTR_NAME_IS_PKW_SUPPORTED, AC::ATTR_VALUE_IS_PKW_SUPPORTED_TRUE);
    // The private attribute is looked up only in the model-table form; a controller that reports
    // its maxima is taken to support RAID 50 and 60.
    const bool groups =
        fromIdentify || hasPrivateText(controller, AC::ATTR_NAME_MPG_SUPPORTED, AC::ATTR_VALUE_MPG_SUPPORTED_TRUE);
    const bool parity = controller.allowRAID56();
    // The rows fix the order in which levels are published. RAID 0, 1 and 10 are offered
    // unconditionally and the other four need allowRAID56, with RAID 6 also needing `pkw` and RAID
    // 50 and 60 needing `groups`.
    const struct {
        Level level;
        bool offered;
    } levels[] = {
        {{LD::ATTR_VALUE_RAID_0, 512, "256"}, true},
        {{LD::ATTR_VALUE_RAID_1, 512, "256"}, true},
        {{LD::ATTR_VALUE_RAID_10, 512, "256"}, true},
        {{LD::ATTR_VALUE_RAID_5, 1024, model.raid5Default}, parity},
        {{LD::ATTR_VALUE_RAID_6, 512, model.raid6Default}, parity && pkw},
        {{LD::ATTR_VALUE_RAID_50, 1024, model.raid50Default}, parity && groups},
        {{LD::ATTR_VALUE_RAID_60, 512, "32"}, parity && groups},
    };

    CapabilityPtr raid = textClass(LD::ATTR_NAME_RAID);
    attach(root, raid);
    for (const auto& entry : levels) {
        // A level that is not offered is left out of the tree altogether, not published with an
        // empty stripe class.
        if (!entry.offered) continue;
        const Level& level = entry.level;
        const CapabilityPtr stripes =
            fromIdentify ? identifiedStripes(level, identify) : modelStripes(level, admitsLargeStripes(level, model));
        CapabilityPtr raidLevel = instance(Core::AttributeValue(level.raid), false);
        attach(raid, raidLevel);
        // Stripes hang under their own level's instance, not under the RAID class, because sizes
        // and default differ from level to level.
        attach(raidLevel, stripes);
    }
}

}  // namespace

// Finds the storage system, then its first controller, identifies that controller and builds the
// tree from the answer. The result is never a null pointer: if any of these steps fails, the
// caller gets a root with nothing under it.
CapabilityPtr ReadStorageSystemInfo::getRaidCapabilityPtr(Common::shared_ptr<Core::Device> device) {
    CapabilityPtr root(new Core::Capability());
    Common::shared_ptr<Core::Device> unit = storageSystemFinder(device);
    if (unit.get() == 0) return root;
    Common::shared_ptr<Core::Device> found = firstController(unit);
    // A cast of a null pointer gives null, so the check below covers both no controller found and
    // a device of another class.
    Schema::ArrayController* controller = dynamic_cast<Schema::ArrayController*>(found.get());
    if (controller == 0) return root;
    ConcreteBMICDevice& bmic = *controller;
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    // The identify record is dereferenced below, so a failed command has to return before that.
    if (!identify(bmic)) return root;
    attachLevels(root, *controller, *identify.result().get());
    return root;
}

}  // namespace Operations

#include "cli/targets/targetfilter.h"

#include <cstddef>
#include <set>

#include "cli/base/clierror.h"
#include "cli/words/clihelpers.h"
#include "cli/base/climessages.h"
#include "cli/targets/readonlyreenumeratepredicate.h"
#include "cli/targets/writinglinereenumeratepredicate.h"
#include "cli/words/cliwordsnames.h"
#include "cli/model/target_search.h"
#include "cli/words/targetgrammar.h"
#include "modules/cqrmmodroot.h"
#include "modules/qrmcommon.h"
#include "text/guitranslator.h"
#include "text/keys.h"

namespace {

using CLI_HELPERS::textOf;

template <std::size_t N>
bool hasStatus(const Core::AttributeValue& status, const char (&text)[N]) {
    return status.hasText(text, N - 1);
}

}  // namespace

TargetFilter::DeviceModel TargetFilter::processModel() {
    DeviceModel model;
    model.root = [](bool noRescan) { return CQRMModRoot::pModRoot(noRescan); };
    // What this command line has already read is re-enumerated from the command cache's answers.
    model.reread = [](const DevicePtr& device, const Core::Device::ReenumeratePredicate& predicate) {
        return QRMCommon::Reread(device, predicate);
    };
    model.readAfresh = [](const DevicePtr& device, const Core::Device::ReenumeratePredicate& predicate) {
        return QRMCommon::ReadAfresh(device, predicate);
    };
    return model;
}

TargetFilter::TargetFilter(std::ostream* stream) : TargetFilter(stream, processModel()) {}

TargetFilter::TargetFilter(std::ostream* stream, DeviceModel model)
    : m_printer(stream), m_stream(stream), m_model(model), m_lockControllers(false), m_firmwareRefused(false) {}

TargetFilter::TargetFilter(const TargetFilter& other)
    : m_targetWords(other.m_targetWords),
      m_targets(other.m_targets),
      m_targetText(other.m_targetText),
      m_printer(other.m_printer),
      m_stream(other.m_stream),
      m_model(other.m_model),
      m_lockControllers(false),
      m_firmwareRefused(other.m_firmwareRefused) {
    Rescan();
}

TargetFilter& TargetFilter::operator=(const TargetFilter& other) {
    if (this == &other) return *this;
    m_targetWords = other.m_targetWords;
    m_targets = other.m_targets;
    m_targetText = other.m_targetText;
    m_printer = other.m_printer;
    m_stream = other.m_stream;
    m_model = other.m_model;
    m_firmwareRefused = other.m_firmwareRefused;
    return *this;
}

TargetFilter::~TargetFilter() { UnlockSelectedControllers(); }

Core::OperationReturnList TargetFilter::refresh(const DevicePtr& device) const {
    // A command line that takes no locks only reads: the write operations it never uses are left out.
    // One that may write checks each device's when it asks for them.
    return m_lockControllers ? m_model.readAfresh(device, WritingLineReenumeratePredicate())
                             : m_model.readAfresh(device, ReadOnlyReenumeratePredicate());
}

DevicePtr TargetFilter::root() const { return m_model.root(false); }

void TargetFilter::process() {
    // A resolution begins a command line: what an earlier one read may be out of date.
    QRMCommon::BeginCommandLine();
    // A line that may write finds every operation that earlier lines which only read left out.
    const DevicePtr existing = CQRMModRoot::pExistingRoot();
    if (m_lockControllers && existing.get()) existing->RegisterLeftOutWriteOperations();
    m_targetWords.clear();
    m_controllers.clear();
    // A refusal explains itself once; it must not silence the reports of later commands.
    m_firmwareRefused = false;
    m_targetWords = CTargetGrammar::targetWords(m_targetText);
    const std::string* first = m_targetWords.data();
    const std::string* last = first + m_targetWords.size();
    if (!CTargetGrammar::validateWildcards(first, last)) return;
    if (!CTargetGrammar::validateTarget(first, last)) return;

    const std::string* word = first + 1;
    m_controllerWord = *word;
    const bool selected = processCtrlList(*word);
    word = CTargetGrammar::selectorEnd(word, last);
    if (word == last || !selected) return;

    const std::string selector = word + 1 != last ? *(word + 1) : std::string();
    if (*word == CliWord::array) {
        processArray(word + 1, last);
    } else if (*word == CliWord::logicaldrive) {
        processLDList(selector);
        if (word + 2 < last) {
            CError::log(CliMessage::syntaxErrorAt(CliWord::logicaldrive), "", 1);
            m_targets.clear();
        }
    } else if (*word == CliWord::physicaldrive) {
        processPDList(selector, "");
    } else if (*word == CliWord::sep) {
        processSEPList(selector);
    } else if (*word == CliWord::tapedrive) {
        processTDList(selector);
    } else {
        CError::log(CliMessage::invalidTarget(*word), "", 1);
    }
}

void TargetFilter::LoadTargetList(Core::DeviceFinder& finder, bool reread) {
    std::set<std::string> serials;
    for (const DevicePtr& device : TargetSearch::run(finder)) {
        if (CLI_HELPERS::isRedundantStandby(device)) continue;
        if (device->hasAttribute(ATTR_NAME_CONTROLLER_SERIAL_NUMBER)) {
            if (!serials.insert(attributeText(device, ATTR_NAME_CONTROLLER_SERIAL_NUMBER)).second) continue;
        }
        if (m_lockControllers && isLocked(device)) {
            CError::log(
                "\"" + textOf(Common::GUITranslator::ctrlName(device)) + "\" is locked by another instance of KDX.", "",
                1);
        } else if (isFirmwareOK(device)) {
            m_targets.push_back(device);
        } else {
            m_firmwareRefused = true;
        }
    }
    std::vector<DevicePtr> selected;
    for (const DevicePtr& target : m_targets) {
        if (!CError::isOK()) break;
        if (reread) {
            DevicePtr base = target;
            if (target->hasParent() && CMFacade::isTargetType(target->pParent(), ATTR_VALUE_TYPE_STORAGE_SYSTEM))
                base = target->pParent();
            const Core::OperationReturnList returns = refresh(base);
            for (Core::OperationReturnList::const_iterator it = returns.begin(); it != returns.end(); ++it) {
                if (!CError::isOK()) break;
                // Read in place: a reread returns a result per device, and a copy of each status costs allocations.
                const Core::AttributeValue* status = it->valueFor(ATTR_NAME_STATUS);
                if (status != nullptr && (hasStatus(*status, ATTR_VALUE_STATUS_COMMUNICATION_ERROR) ||
                                          hasStatus(*status, ATTR_VALUE_STATUS_FAILURE))) {
                    CError::log(CliMessage::communicationError(m_controllerWord), "", 1);
                }
            }
            // A role the rescan could not read may come with the re-read: the standby it shows is
            // the other controller's box, no target of its own.
            if (CLI_HELPERS::isRedundantStandby(target)) continue;
        }
        m_controllers.push_back(target);
        selected.push_back(target);
    }
    m_targets.swap(selected);
    if (!CError::isOK()) {
        m_controllers.clear();
        m_targets.clear();
    }
}

// Schema::ArrayController: one array controller, through which everything below it is reached.
#pragma once

#include "commands/structures/controller_identity_structures.h"
#include "common/ctlcopyptr.h"
#include "io/concretebmicdevice.h"
#include "io/concretezolpdevice.h"
#include "io/concretescsidevice.h"
#include "schema/kindframe.h"

namespace Schema {

// One array controller, in the host or inside a storage system; the
// controller commands of everything below it are sent through it.
class ArrayController : public KindBase<Core::DeviceComposite, ArrayController, MAX_EMBEDDED_ARRAYCONTROLLER_OBJECTS>,
                        public ConcreteBMICDevice,
                        public ConcreteZOLPDevice,
                        public ConcreteSCSIDevice {
public:
    // anchorAtOrAbove recognises a controller by the text of its type attribute, not by this
    // class, so the object can anchor the devices below it only while it carries that attribute.
    ArrayController(void* const& handle, const bool& isRemote, const unsigned short& maxLogicalDrives,
                    const unsigned short& maxPhysicalDrives, const Common::string& uniqueId);
    // Declared by hand, so a definition that lists the members has to name each field added later
    // as well; a bool left out would be unset in the copy.
    ArrayController(const ArrayController& other);
    ~ArrayController() override;

    bool operator==(const Core::Device& other) const override;
    void UpdateWith(DevicePtr other) override;

    void InitializeSupport(const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify);

    bool allowRAID56() const { return m_raid56Allowed; }
    bool extendedDrivemapSupport() const { return m_extendedDrivemap; }
    bool over2TBSupport() const { return m_over2TB; }
    bool sasFeatureSupport() const { return m_sasFeatures; }
    bool smallDrivemapSupport() const { return m_smallDrivemap; }
    bool splitMirrorSupport() const { return m_splitMirror; }

    void SetControllerStatusNotOk(const Common::string& state);

    static Common::string cacheDisableCode(const unsigned short& code);
    static Common::string devicePathSelectionMethod(const unsigned char& code);
    // Static, so no controller object is consulted and the caller has to supply the number of
    // logical drives along with the priority.
    static Common::string expandPriority(const unsigned short& logicalDriveCount, const unsigned char& priority);
    static Common::string rebuildPriority(const unsigned short& logicalDriveCount, const unsigned char& priority);
    static Common::string forcedTransferMode(const unsigned char& code);
    static Common::string forcedTransferWidth(const unsigned char& code);
    static Common::string gbxSupport(const unsigned char& code);
    static Common::string redundancyFailReason(const unsigned char& code);
    static Common::string surfaceAnalysisPriority(const unsigned short& logicalDriveCount, const unsigned int& delay,
                                                  const unsigned short& priority, const unsigned short& unused);

protected:
    // When no storage system lies above, anchorKeyOf puts this controller's key in front of the
    // keys of the cages, expanders and initiators below it, so a change of format here changes
    // theirs too.
    Common::string toStringImpl() const override;
    Core::OperationReturn performImpl(Core::VisitorDevice& visitor) override;

private:
    Common::string m_uniqueId;
    // None of the six flags has an initializer here, so a constructor has to set them all before a
    // getter is called; reading an unset bool is undefined behaviour.
    bool m_raid56Allowed;
    bool m_extendedDrivemap;
    bool m_over2TB;
    bool m_sasFeatures;
    bool m_smallDrivemap;
    bool m_splitMirror;
};

}  // namespace Schema

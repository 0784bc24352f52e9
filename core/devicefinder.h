// Core::DeviceFinder: a search of the device tree by attributes, operations, filters and associations.
#pragma once

#include <vector>

#include "core/attributesource.h"
#include "core/devicelists.h"
#include "core/filter.h"

namespace Core {

// Searches the tree, up through the parents or down through the subtree, for
// devices that carry given attribute texts, offer given operations, pass
// given filters and hold given associations.
class DeviceFinder {
public:
    enum EnDirection : unsigned int { UP = 1, DOWN = 2 };

    explicit DeviceFinder(Common::shared_ptr<Device> start);
    ~DeviceFinder();

    void AddAttribute(const Attribute& criterion);
    void Add(const Attribute& criterion);
    void AddOperation(const Common::string& name);
    void Add(const Common::string& operation);
    void AddAssociation(const Common::string& name);
    void AddFilter(Common::shared_ptr<Filter> filter);

    Common::shared_ptr<Device> find(EnDirection direction);
    void find(DeviceList& found, EnDirection direction);
    Common::shared_ptr<Device> find(Common::shared_ptr<Device> from, EnDirection direction);
    void find(Common::shared_ptr<Device> from, DeviceList& found, EnDirection direction);
    bool isMatchFound(Common::shared_ptr<Device> device);

private:
    // An attribute criterion as devices are compared with it: the value's text form up to its first
    // NUL, made once per search instead of once per device.
    struct TextCriterion {
        const Common::string* name;
        Common::string text;
        unsigned int length;
    };
    typedef std::vector<TextCriterion> TextCriteria;

    TextCriteria textCriteria() const;
    Common::shared_ptr<Device> findFirst(const Common::shared_ptr<Device>& from, EnDirection direction,
                                         const TextCriteria& criteria);
    void findAll(const Common::shared_ptr<Device>& from, DeviceList& found, EnDirection direction,
                 const TextCriteria& criteria);
    bool matches(const Common::shared_ptr<Device>& device, const TextCriteria& criteria);

    Common::shared_ptr<Device> m_start;
    AttributeMap m_attributes;
    Common::list<Common::string, Common::DefaultAllocator> m_operations;
    Common::list<Common::string, Common::DefaultAllocator> m_associations;
    Common::list<Common::shared_ptr<Filter>, Common::DefaultAllocator> m_filters;
};

}  // namespace Core

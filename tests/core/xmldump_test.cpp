/*
 * Renders device trees with VisitorDebugXML into a string and compares the text with what each
 * device holds: attributes, operations, associations and child devices. Further tests turn on the
 * two process-wide switches, one of which makes a reenumeration write the same text to a file in
 * the current directory, while the other adds a perform time to the operation results. Operation
 * registries and switches outlive a single test, so the fixture clears them around each one.
 * Operations are bound before the devices that should offer them are created.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "core/kelmmodswitches.h"
#include "core/visitordebugxml.h"
#include "testtree.h"

using namespace TestTree;
using namespace Interface::KELMMod::Capability;

namespace {

// The visitor may write in many small pieces; appending them keeps the whole document for one
// comparison.
class Collector : public Common::OutputStream {
public:
    std::string text;
    void Accept(const char* data, const unsigned& length) override { text.append(data, length); }
};

// A write with a one-class, one-instance capability tree.
class TreeWrite : public ScriptedWrite {
public:
    TreeWrite() : ScriptedWrite("OPERATION_WRITE_TREE") {}
    // Built from the outside in but published from the inside out: the instance "v" goes into the
    // class ARG, then the class into the root. The instance's first flag is true, and the dump
    // below shows it as the default value.
    Common::shared_ptr<Core::Capability> getCapabilityPtr(DevicePtr) override {
        Common::shared_ptr<Core::Capability> root(new Core::Capability());
        Common::shared_ptr<Core::Capability> cls(
            new Core::CapabilityClass("ARG", ATTR_VALUE_INSTANCE_TYPE_STRING, ATTR_VALUE_CARDINALITY_SINGLE,
                                      ATTR_VALUE_ACTION_ABSOLUTE, ATTR_VALUE_INSTANCE_RANGE_CLOSED));
        Core::CapabilityPublisher::Publish(
            *cls, Common::shared_ptr<Core::Capability>(new Core::CapabilityInstance("v", true, false)));
        Core::CapabilityPublisher::Publish(*root, cls);
        return root;
    }
};

std::string dump(Core::Device& device) {
    // The shared pointer owns the collector; the raw pointer is kept just to read the text. It
    // stays valid because the stream is still in scope when the result is copied out.
    Collector* collector = new Collector();
    Common::shared_ptr<Common::OutputStream> stream(collector);
    VisitorDebugXML visitor(stream);
    EXPECT_TRUE(visitor.visit(device));
    return collector->text;
}

class XmlDumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        Hardware::instance().reset();
        clearRegistries();
    }
    void TearDown() override {
        clearRegistries();
        // A switch left on would make reenumerations in later tests write files or add attributes.
        Interface::KELMMod::SetSwitches(false, false);
    }
};

TEST_F(XmlDumpTest, ABareDeviceIsItsTagsAndAttributes) {
    DevicePtr root(new Root());
    EXPECT_EQ(
        "<ATTR_VALUE_TYPE_MOD_ROOT><Attribute ATTR_NAME_TYPE=\"ATTR_VALUE_TYPE_MOD_ROOT\" />"
        "<Attribute ATTR_NAME_UNIQUE_ID=\"MR:0\" /></ATTR_VALUE_TYPE_MOD_ROOT>",
        dump(*root));
}

TEST_F(XmlDumpTest, EverythingADeviceHoldsIsWritten) {
    // The binding order matters: the dump lists the tree write before the plain one.
    bind(Controller::operations(), new TreeWrite());
    bind(Controller::operations(), new ScriptedWrite());
    DevicePtr root(new Root());
    DevicePtr ac(new Controller("1"));
    root->receive(ac);
    ac->Receive(Attribute("BLOCK_WRITE", "1"));
    // The refresh follows the attribute change so that both writes are judged with BLOCK_WRITE at
    // 1; they are then dumped as unavailable, with the reason.
    ac->Refresh();
    // The value holds a less-than sign, an ampersand and quotes, which must come out escaped for
    // the attribute to stay well-formed XML.
    ac->Receive(Attribute("NOTE", "a<b & \"c\""));
    DevicePtr drive(new Drive("d"));
    ac->receive(drive);
    Common::shared_ptr<Core::DeviceAssociation> link(new Core::DeviceAssociation("ASSOCIATION_X"));
    // The drive is now both a child and a member of the association. The association names it by
    // unique id alone, and its full element appears once, as a child.
    link->receive(drive);
    ac->receive(link);

    // The order is part of the expectation: attributes by name, then operations, associations and
    // child devices.
    const std::string expected =
        "<ATTR_VALUE_TYPE_ARRAY_CONTROLLER>"
        "<Attribute ATTR_NAME_TYPE=\"ATTR_VALUE_TYPE_ARRAY_CONTROLLER\" />"
        "<Attribute ATTR_NAME_UNIQUE_ID=\"AC:1\" />"
        "<Attribute BLOCK_WRITE=\"1\" />"
        "<Attribute NOTE=\"a&lt;b &amp; &quot;c&quot;\" />"
        "<Attribute TEST_KEY=\"1\" />"
        "<UnavailableOperation  ATTR_NAME_OPERATION_NAME=\"OPERATION_WRITE_TREE\""
        " ATTR_NAME_UNAVAILABLE_REASON=\"REASON_BLOCKED\"/>"
        "<UnavailableOperation  ATTR_NAME_OPERATION_NAME=\"OPERATION_WRITE_TEST\""
        " ATTR_NAME_UNAVAILABLE_REASON=\"REASON_BLOCKED\"/>"
        "<Association name=\"ASSOCIATION_X\"><device ATTR_NAME_UNIQUE_ID=\"PD:d\" /></Association>"
        "<ATTR_VALUE_TYPE_PHYSICAL_DRIVE><Attribute ATTR_NAME_TYPE=\"ATTR_VALUE_TYPE_PHYSICAL_DRIVE\" />"
        "<Attribute ATTR_NAME_UNIQUE_ID=\"PD:d\" /><Attribute TEST_KEY=\"d\" /></ATTR_VALUE_TYPE_PHYSICAL_DRIVE>"
        "</ATTR_VALUE_TYPE_ARRAY_CONTROLLER>";
    EXPECT_EQ(expected, dump(*ac));

    ac->Receive(Attribute("BLOCK_WRITE", "0"));
    ac->Refresh();
    const std::string offered = dump(*ac);
    // A search for a fragment suffices here, as the rest was compared above. With the block
    // lifted, the tree write carries its capability tree, while the plain write has none and
    // leaves an empty element.
    EXPECT_NE(std::string::npos,
              offered.find(
                  "<Operation Name=\"OPERATION_WRITE_TREE\"><ATTR_NAME_CAPABILITY>"
                  "<ATTR_NAME_CAPABILITY_CLASS ATTR_NAME_ACTION=\"ATTR_VALUE_ACTION_ABSOLUTE\""
                  " ATTR_NAME_ATTRIBUTE_NAME=\"ARG\" ATTR_NAME_CARDINALITY=\"ATTR_VALUE_CARDINALITY_SINGLE\""
                  " ATTR_NAME_INSTANCE_RANGE=\"ATTR_VALUE_INSTANCE_RANGE_CLOSED\""
                  " ATTR_NAME_INSTANCE_TYPE=\"ATTR_VALUE_INSTANCE_TYPE_STRING\">"
                  "<ATTR_NAME_CAPABILITY_INSTANCE ARG=\"v\" ATTR_NAME_DEFAULT_VALUE=\"ATTR_VALUE_DEFAULT_VALUE_TRUE\">"
                  "</ATTR_NAME_CAPABILITY_INSTANCE></ATTR_NAME_CAPABILITY_CLASS></ATTR_NAME_CAPABILITY>"
                  "</Operation><Operation Name=\"OPERATION_WRITE_TEST\"></Operation>"))
        << offered;
}

// The dump goes to a relative file name, so the test moves into a temporary directory of its own
// and returns afterwards. While an instance lives, the working directory of the whole process is
// changed.
class DumpDirectory {
public:
    DumpDirectory() {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/kdxcore-dump-XXXXXX";
        m_path = mkdtemp(pattern);
        // With a null buffer getcwd allocates the result itself, which is why the destructor frees
        // it.
        m_previous = getcwd(nullptr, 0);
        EXPECT_EQ(0, chdir(m_path.c_str()));
    }
    ~DumpDirectory() {
        // The file goes first because rmdir removes only empty directories. When no dump was
        // written the unlink simply fails, and its result is ignored.
        unlink((m_path + "/application.exe.xml").c_str());
        EXPECT_EQ(0, chdir(m_previous));
        rmdir(m_path.c_str());
        free(m_previous);
    }
    std::string contents() const {
        std::ifstream file(m_path + "/application.exe.xml");
        // A marker text lets a test tell a missing file from an empty one.
        if (!file) return "(none)";
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    std::string m_path;
    char* m_previous;
};

TEST_F(XmlDumpTest, ReenumerationWritesTheWholeTreeOnlyWhenSwitchedOn) {
    DumpDirectory directory;
    DevicePtr root(new Root());
    DevicePtr ac(new Controller("1"));
    root->receive(ac);
    ac->Reenumerate(Core::ReenumeratePredicate());
    EXPECT_EQ("(none)", directory.contents());

    Interface::KELMMod::SetSwitches(true, false);
    ac->Reenumerate(Core::ReenumeratePredicate());
    // The controller was reenumerated, yet the file must hold the dump taken from the root.
    EXPECT_EQ(dump(*root), directory.contents());
    EXPECT_EQ(0u, directory.contents().find("<ATTR_VALUE_TYPE_MOD_ROOT>"));
}

TEST_F(XmlDumpTest, ProfilingAddsThePerformTime) {
    Interface::KELMMod::SetSwitches(false, true);
    bind(Root::operations(), new ScriptedRead());
    DevicePtr root(new Root());
    Core::OperationReturnList returns = root->Reenumerate(Core::ReenumeratePredicate());
    // Stops the test if the number of results is wrong, since the loop below would pass on an
    // empty list without checking anything.
    ASSERT_EQ(2u, returns.size());
    for (Core::OperationReturnList::iterator it = returns.begin(); it != returns.end(); ++it)
        EXPECT_TRUE((*it).hasAttribute("ATTR_NAME_PERFORM_TIME"));
}

}  // namespace

// Saving and restoring the parameter tree: block layout, round trip, and what is refused.
#include <gtest/gtest.h>

#include "parameter_ids.h"
#include "plugin/processor.h"

#include <cstring>
#include <iterator>
#include <set>
#include <string>

namespace
{
class State : public ::testing::Test
{
protected:
    VornelleFiltersAudioProcessor processor;

    float raw (const char* id) { return processor.valueTreeState.getRawParameterValue (id)->load(); }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    void restore (const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    void restoreXml (const juce::String& xmlText)
    {
        auto xml = juce::parseXML (xmlText);
        ASSERT_NE (xml, nullptr) << xmlText;
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        restore (block);
    }

    std::vector<float> allValues()
    {
        std::vector<float> values;
        for (auto* id : vornelle::ids::all)
            values.push_back (raw (id));
        return values;
    }

    void changeEverything()
    {
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (0.73f);
    }

    // The block the processor writes, around any text: nothing parses it on the way in.
    static juce::MemoryBlock withText (const std::string& text)
    {
        juce::MemoryBlock block;
        block.append ("\x56\x43\x32\x21", 4);
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
        block.append (&length, 4);
        block.append (text.data(), text.size());
        return block;
    }

    static juce::String savedText (const juce::MemoryBlock& block)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    }
};

TEST_F (State, FreshBlockLayout)
{
    const auto block = save();
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ (block.getSize(), (size_t) length + 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = savedText (block);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    // Fresh: children in the ascending order of their IDs, with the defaults.
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    EXPECT_EQ (xml->getNumAttributes(), 0);
    const struct { const char* id; double value; } expected[] = {
        { "drive", 0 }, { "gain", 0 }, { "hp_freq", 0 }, { "hp_res", 0 }, { "lp_freq", 22000 }, { "lp_res", 0 },
        { "mix", 1 }, { "motion", 0 }, { "resonator", 0 }, { "time", 0 }, { "type", 0 }, { "wide", 0 },
    };
    ASSERT_EQ (xml->getNumChildElements(), 12);
    int i = 0;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        ASSERT_EQ (child->getNumAttributes(), 2);
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeName (1), "value");
        EXPECT_EQ (child->getStringAttribute ("id"), expected[i].id);
        EXPECT_DOUBLE_EQ (child->getDoubleAttribute ("value"), expected[i].value) << expected[i].id;
        EXPECT_EQ (child->getNumChildElements(), 0);
        ++i;
    }
}

TEST_F (State, RoundTripBringsEveryValueBack)
{
    // Every parameter away from its default and from every other one, so that values
    // restored into the wrong parameter cannot pass.
    const float normalized[] = { 0.11f, 0.23f, 0.37f, 0.41f, 0.53f, 0.67f, 0.79f, 0.83f, 0.97f, 0.29f, 0.5f, 0.25f };
    ASSERT_EQ (std::size (normalized), std::size (vornelle::ids::all));
    for (size_t i = 0; i < std::size (normalized); ++i)
        processor.valueTreeState.getParameter (vornelle::ids::all[i])->setValueNotifyingHost (normalized[i]);
    const auto before = allValues();
    const std::set<float> distinct (before.begin(), before.end());
    ASSERT_EQ (distinct.size(), before.size()) << "the fixture gives two parameters the same value";
    const auto block = save();

    changeEverything();
    ASSERT_NE (allValues(), before);
    restore (block);
    EXPECT_EQ (allValues(), before);
}

TEST_F (State, SavingTwiceGivesTheSameBlock)
{
    processor.valueTreeState.getParameter ("mix")->setValueNotifyingHost (0.25f);
    EXPECT_EQ (save(), save());
}

TEST_F (State, RefusedBlocksChangeNothing)
{
    changeEverything();
    const auto before = allValues();
    const auto good = save();

    std::vector<std::pair<const char*, juce::MemoryBlock>> cases;
    cases.emplace_back ("empty", juce::MemoryBlock());
    cases.emplace_back ("eight bytes", juce::MemoryBlock (good.getData(), 8));
    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[0] ^= 1;
    cases.emplace_back ("wrong magic", wrongMagic);
    auto zeroLength = good;
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    cases.emplace_back ("length 0", zeroLength);
    auto negativeLength = good;
    std::memset (static_cast<char*> (negativeLength.getData()) + 7, 0x80, 1);
    cases.emplace_back ("negative length", negativeLength);
    auto notXml = good;
    std::memcpy (static_cast<char*> (notXml.getData()) + 8, "<<<<", 4);
    cases.emplace_back ("not xml", notXml);

    // Malformed UTF-8, a sequence cut off by the end of the text among them (found by
    // fuzzing: the framework's parser read past the block).
    const std::string xmlHead = "<PARAMETERS><PARAM id=\"mix\" value=\"0\"/>";
    cases.emplace_back ("truncated sequence", withText (xmlHead + "\xc6\xc6\xc6"));
    cases.emplace_back ("lead byte for continuation", withText (xmlHead + "</P\xc7\xc7\xc7\xc7" "ARAMETERS>"));
    cases.emplace_back ("overlong form", withText (xmlHead + "\xc0\xaf</PARAMETERS>"));
    cases.emplace_back ("surrogate", withText (xmlHead + "\xed\xa0\x80</PARAMETERS>"));

    // A document type declaration, whose entities the framework's parser would expand
    // without limit: one that names itself overflowed the stack.
    cases.emplace_back ("recursive entity", withText ("<!DOCTYPE PARAMETERS [<!ENTITY a \"x&a;\">]>" + xmlHead
                                                      + "<PARAM id=\"gain\" value=\"&a;\"/></PARAMETERS>"));
    cases.emplace_back ("entities of entities", withText ("<!DOCTYPE PARAMETERS [<!ENTITY a \"aaaaaaaa\">"
                                                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                                                          + xmlHead + "<x>&c;</x></PARAMETERS>"));
    cases.emplace_back ("document type alone", withText ("<!DOCTYPE PARAMETERS>" + xmlHead + "</PARAMETERS>"));

    for (const auto& [name, block] : cases)
    {
        restore (block);
        EXPECT_EQ (allValues(), before) << name;
    }
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (allValues(), before);

    // An attribute given twice is not well-formed (found by fuzzing: the tree kept both).
    restoreXml ("<PARAMETERS><PARAM id=\"hp_freq\" id=\"time\" value=\"100\"/></PARAMETERS>");
    EXPECT_EQ (allValues(), before);
    // The same name given once plainly and once in the framework's base64 form.
    const auto time = juce::MemoryBlock ("time", 4).toBase64Encoding().toStdString();
    restore (withText ("<PARAMETERS><PARAM id=\"hp_freq\" base64:id=\"" + time + "\" value=\"100\"/></PARAMETERS>"));
    EXPECT_EQ (allValues(), before);

    // Well-formed, but another root.
    restoreXml ("<SETTINGS><PARAM id=\"gain\" value=\"5\"/></SETTINGS>");
    EXPECT_EQ (allValues(), before);
    EXPECT_EQ (processor.valueTreeState.state.getType().toString(), "PARAMETERS");
}

// A processing instruction between the children, then text (found by fuzzing: the
// framework's parser came back to the same place for ever). It is well-formed XML.
TEST_F (State, ProcessingInstructionAmongTheChildrenIsPassedOver)
{
    restore (withText ("<PARAMETERS><PARAM id=\"gain\" value=\"4\"/><?note x?> text<PARAM id=\"mix\" value=\"0.25\"/></PARAMETERS>"));
    EXPECT_FLOAT_EQ (raw ("gain"), 4.0f);
    EXPECT_FLOAT_EQ (raw ("mix"), 0.25f);
}

// Elements nested far deeper than any saved state (a crafted file) are refused at once;
// the framework's parser recursed once per level until the stack overflowed.
TEST_F (State, DeeplyNestedElementsAreRefused)
{
    changeEverything();
    const auto before = allValues();
    const auto nested = [] (int depth)
    {
        std::string text = "<PARAMETERS><PARAM id=\"mix\" value=\"0\"/>";
        for (int i = 0; i < depth; ++i)
            text += "<a>";
        for (int i = 0; i < depth; ++i)
            text += "</a>";
        return text + "</PARAMETERS>";
    };

    restore (withText (nested (100000)));
    EXPECT_EQ (allValues(), before);

    // Foreign elements nested a few dozen deep are still kept, as any unknown child is.
    restore (withText (nested (32)));
    EXPECT_EQ (raw ("mix"), 0.0f);
    EXPECT_TRUE (savedText (save()).contains ("<a><a><a>"));
}

// Thousands of foreign attributes are kept, and a repeat among them is found however far
// apart the two are (checking them pairwise held the host for minutes).
TEST_F (State, ManyForeignAttributes)
{
    std::string attributes;
    for (int i = 0; i < 5000; ++i)
        attributes += " a" + std::to_string (i) + "=\"\"";
    const auto withAttributes = [&] (const std::string& more)
    {
        return withText ("<PARAMETERS" + attributes + more + "><PARAM id=\"mix\" value=\"0.5\"/></PARAMETERS>");
    };

    changeEverything();
    const auto before = allValues();
    restore (withAttributes (" a0=\"again\""));
    EXPECT_EQ (allValues(), before);

    restore (withAttributes (""));
    EXPECT_FLOAT_EQ (raw ("mix"), 0.5f);
    EXPECT_EQ (processor.valueTreeState.state.getNumProperties(), 5000);
}

TEST_F (State, ValidMultiByteTextIsAccepted)
{
    restoreXml (juce::String::fromUTF8 ("<PARAMETERS note=\"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5\"><PARAM id=\"gain\" value=\"4\"/></PARAMETERS>"));
    EXPECT_EQ (raw ("gain"), 4.0f);
}

TEST_F (State, RootIsMatchedWithoutRegardToCase)
{
    restoreXml ("<parameters><PARAM id=\"gain\" value=\"6\"/></parameters>");
    EXPECT_EQ (raw ("gain"), 6.0f);
    EXPECT_EQ (processor.valueTreeState.state.getType().toString(), "parameters");
    EXPECT_TRUE (savedText (save()).contains ("<parameters>"));

    // The next restore is still accepted.
    restoreXml ("<PARAMETERS><PARAM id=\"gain\" value=\"-3\"/></PARAMETERS>");
    EXPECT_EQ (raw ("gain"), -3.0f);
}

TEST_F (State, ValuesAreBroughtIntoRange)
{
    const struct { const char* xmlValue; const char* id; float expected; } cases[] = {
        { "30", "gain", 18.0f },
        { "-100", "gain", -18.0f },
        { "9", "type", 6.0f },
        { "-2", "resonator", 0.0f },
        { "10", "lp_freq", 200.0f },
        { "0.123", "drive", 0.12f },
        { "123.44", "hp_freq", 123.4f },
        { "inf", "gain", 18.0f },
        { "nan", "gain", 0.0f },        // not a number: the default
        { "nan", "lp_freq", 22000.0f },
        // Exponents too long for an int (found by fuzzing: the framework's reader overflowed).
        { "1e99999999999", "gain", 18.0f },
        { "1e-99999999999", "lp_freq", 200.0f },
    };
    for (const auto& c : cases)
    {
        restoreXml (juce::String ("<PARAMETERS><PARAM id=\"") + c.id + "\" value=\"" + c.xmlValue + "\"/></PARAMETERS>");
        // Exactly the value on the parameter's step grid, as a host reads it back.
        EXPECT_EQ (raw (c.id), c.expected) << c.id << " = " << c.xmlValue;
    }
}

TEST_F (State, MissingAndValuelessChildren)
{
    processor.valueTreeState.getParameter ("mix")->setValueNotifyingHost (0.3f);
    processor.valueTreeState.getParameter ("drive")->setValueNotifyingHost (0.6f);

    // No child for mix: it keeps its value and gets a child appended at the end.
    // (The framework alone would reset it to its default.)
    restoreXml ("<PARAMETERS><PARAM id=\"gain\" value=\"1\"/></PARAMETERS>");
    EXPECT_FLOAT_EQ (raw ("mix"), 0.3f);
    EXPECT_FLOAT_EQ (raw ("drive"), 0.6f);
    EXPECT_EQ (processor.valueTreeState.state.getChild (0).getProperty ("id").toString(), "gain");
    EXPECT_EQ (processor.valueTreeState.state.getNumChildren(), 12);
    EXPECT_TRUE (processor.valueTreeState.state.getChildWithProperty ("id", "mix").isValid());

    // A child without a value sets the default.
    restoreXml ("<PARAMETERS><PARAM id=\"mix\"/></PARAMETERS>");
    EXPECT_EQ (raw ("mix"), 1.0f);
}

TEST_F (State, UnknownAndDuplicateChildren)
{
    restoreXml ("<PARAMETERS><PARAM id=\"flux\" value=\"3\"/><OTHER id=\"gain\" value=\"2\"/>"
                "<PARAM id=\"wide\" value=\"0.2\"/><PARAM id=\"wide\" value=\"0.7\"/><PARAM value=\"1\"/></PARAMETERS>");
    EXPECT_EQ (raw ("gain"), 2.0f);  // found by id, whatever the element name
    EXPECT_FLOAT_EQ (raw ("wide"), 0.7f); // the later duplicate wins

    // The unknown child survives into the next save.
    const auto text = savedText (save());
    EXPECT_TRUE (text.contains ("id=\"flux\"")) << text;
}

TEST_F (State, RestoreLeavesTheAudioStateRunning)
{
    processor.prepareToPlay (48000.0, 64);
    processor.valueTreeState.getParameter ("motion")->setValueNotifyingHost (1.0f);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    const auto phase = processor.getDspState().lfoPhase;
    ASSERT_GT (phase, 0.0f);

    restoreXml ("<PARAMETERS><PARAM id=\"gain\" value=\"1\"/></PARAMETERS>");
    EXPECT_EQ (processor.getDspState().lfoPhase, phase);
    EXPECT_EQ (processor.getDspState().sampleRate, 48000.0);
}
} // namespace

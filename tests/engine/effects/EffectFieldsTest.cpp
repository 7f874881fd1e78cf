/*
 * These tests drive a table that links XML attribute names to live parameters, writing it out in
 * one go and reading it back in stages. The fixture builds a switch, two numbers and two lists,
 * and one owner listens to them all. Writing follows the table's order, whereas reading picks out
 * the fields of the requested stage, so a full read takes one call per stage. Since a list can
 * tell its owner of a change in the middle of a read, the tests check both which values arrive and
 * when the owner hears of them.
 */
#include "engine/effects/EffectFields.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

namespace
{
using Stage = EffectField::Stage;

/** An owner that runs a check whenever a parameter tells it of a change. */
struct CheckingOwner : KelParameterOwner
{
    // The call is counted before the check runs, and the check is optional, so tests that only
    // count can leave it empty.
    void parameterChanged (KelParameter* p) override
    {
        ++calls;
        if (check)
            check (p);
    }
    std::function<void (KelParameter*)> check;
    int calls = 0;
};

/** A switch and a number read first, the list, then a number and a list only a custom setting reads. */
class EffectFieldsTest : public ::testing::Test
{
protected:
    EffectFieldsTest()
    {
        // The ids skip 3, so an id cannot be mistaken for a position in the list. The owner is
        // attached last, which keeps this set-up out of its call count.
        for (auto* list : { &kind, &shape })
        {
            list->clear();
            list->addItem (1, "_one");
            list->addItem (2, "_two");
            list->addItem (4, "_custom");
            list->finalizeList();
            list->setSelectedId (4, true);
            list->setParameterOwner (&owner);
        }
        // The casts give the braces a single element type, as the loop variable alone does not
        // settle it.
        for (KelParameter* p : { (KelParameter*) &on, (KelParameter*) &amount, (KelParameter*) &depth })
            p->setParameterOwner (&owner);

        // The table refers to the parameters themselves, so reading changes the members below. Its
        // order is deliberately not stage order: DEPTH, read last, stands before TYPE. For lists
        // the number is the fallback id, the next flag makes the selection silent, and the last
        // one makes an unknown id count as the fallback.
        fields = {
            { "ACTIVE", on, Stage::first, false },
            { "AMOUNT", amount, Stage::first },
            { "DEPTH", depth, Stage::custom, true },
            { "TYPE", kind, Stage::list, 4, false },
            { "SHAPE", shape, Stage::custom, 2, false, true },
        };
    }

    static std::unique_ptr<juce::XmlElement> parse (const char* text)
    {
        auto e = juce::parseXML (juce::String (text));
        // A fatal ASSERT cannot be used in a function that returns a value, so the failure is
        // recorded along with the text that did not parse.
        EXPECT_NE (e, nullptr) << text;
        return e;
    }

    // Members are built in this order, so the folder and the services are there before any
    // parameter is constructed, and they outlast them all.
    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services;
    CheckingOwner owner;
    KelBoolParameter on { "T_ON", "_t", "_g", false };
    KelDoubleParameter amount { "T_AMOUNT", "_t", "_g", 0, 100, 0.1, 50, 1, 1, "%", false, 1, 0 };
    KelDoubleParameter depth { "T_DEPTH", "_t", "_g", 0, 10, 0, 2, 3, 1, "ms", false, 1, 0 };
    KelStringEnumParameter kind { "T_LIST", "_t", "_g", false, false };
    KelStringEnumParameter shape { "T_SHAPE", "_t", "_g", false, false };
    EffectFields::Table fields;
};
} // namespace

TEST_F (EffectFieldsTest, WritesEveryFieldInTheTablesOrderAsThePresetFilesHoldThem)
{
    on.setValue (true, true);
    amount.setValue (12.5, true);
    depth.setValue (5, true);
    kind.setSelectedId (2, true);

    juce::XmlElement preset ("PRESET");
    EffectFields::write (&preset, "TEST", fields);
    ASSERT_EQ (preset.getNumChildElements(), 1);
    const auto& e = *preset.getChildElement (0);
    EXPECT_TRUE (e.hasTagName ("TEST"));
    // SHAPE is not set above and keeps the 4 chosen by the fixture. Lists are written by id, and
    // numbers without trailing zeros.
    const char* expected[][2] = {
        { "ACTIVE", "1" }, { "AMOUNT", "12.5" }, { "DEPTH", "5" }, { "TYPE", "2" }, { "SHAPE", "4" }
    };
    ASSERT_EQ (e.getNumAttributes(), (int) std::size (expected));
    for (int i = 0; i < e.getNumAttributes(); ++i)
    {
        EXPECT_EQ (e.getAttributeName (i), expected[i][0]);
        EXPECT_EQ (e.getAttributeValue (i), expected[i][1]) << expected[i][0];
    }

    EffectFields::write (nullptr, "TEST", fields); // no parent: nothing to write into
}

TEST_F (EffectFieldsTest, ReadsMissingAndDamagedAttributesAsTheirFallbacks)
{
    // Missing, nan and infinite numbers give the parameter's default, 50 or 2, while text that is
    // no number reads as 0. Out-of-range numbers are clamped, so 1000 becomes 100 and -3 becomes
    // 0. AMOUNT moves in steps of 0.1, which turns 12.34 into 12.3.
    const struct
    {
        const char* xml;
        bool on;
        double amount, depth;
        int kind, shape;
    } cases[] = {
        { "<TEST/>", false, 50, 2, 4, 2 },
        { "<TEST ACTIVE=\"1\" AMOUNT=\"12.34\" DEPTH=\"0.1\" TYPE=\"1\" SHAPE=\"1\"/>", true, 12.3, (double) 0.1f, 1,
          1 },
        { "<TEST AMOUNT=\"nan\" DEPTH=\"inf\"/>", false, 50, 2, 4, 2 },
        { "<TEST AMOUNT=\"-inf\" DEPTH=\"abc\"/>", false, 50, 0, 4, 2 },
        { "<TEST AMOUNT=\"1000\" DEPTH=\"-3\"/>", false, 100, 0, 4, 2 },
        // An id the list lacks selects nothing, unless the field reads it as its fallback.
        { "<TEST TYPE=\"9\" SHAPE=\"9\"/>", false, 50, 2, KelEnumParameter::noSelection, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        // Each parameter starts from a value that no case expects for it, so a field that was
        // skipped by the read cannot pass by accident.
        on.setValue (! c.on, true);
        amount.setValue (77, true);
        depth.setValue (7, true);
        kind.setSelectedId (2, true);
        shape.setSelectedId (4, true);

        const auto e = parse (c.xml);
        for (auto stage : { Stage::first, Stage::list, Stage::custom })
            EffectFields::read (*e, fields, stage);

        EXPECT_EQ (on.getValue(), c.on);
        EXPECT_DOUBLE_EQ (amount.getValue(), c.amount);
        // DEPTH goes through a float on its way in, so 0.1 must come back as exactly (double)
        // 0.1f, and a comparison with tolerance would be less strict.
        EXPECT_EQ (depth.getValue(), c.depth); // rounded to a float, exactly
        EXPECT_EQ (kind.getSelectedId(), c.kind);
        EXPECT_EQ (shape.getSelectedId(), c.shape);
    }
}

TEST_F (EffectFieldsTest, ReadsOnlyTheStageAskedAndListsAfterTheValuesOfTheirStage)
{
    const auto e = parse ("<TEST ACTIVE=\"1\" AMOUNT=\"20\" DEPTH=\"4\" TYPE=\"1\" SHAPE=\"1\"/>");

    EffectFields::read (*e, fields, Stage::first);
    EXPECT_TRUE (on.getValue());
    EXPECT_DOUBLE_EQ (amount.getValue(), 20);
    // DEPTH and TYPE belong to later stages, so they still hold the fixture's 2 and 4 although the
    // element gives other values.
    EXPECT_DOUBLE_EQ (depth.getValue(), 2);
    EXPECT_EQ (kind.getSelectedId(), 4);
    EXPECT_EQ (owner.calls, 0); // numbers and switches are set silently

    EffectFields::read (*e, fields, Stage::list);
    EXPECT_EQ (kind.getSelectedId(), 1);
    EXPECT_EQ (owner.calls, 1); // that list tells its owner
    EXPECT_DOUBLE_EQ (depth.getValue(), 2);

    // A list that tells its owner finds the numbers of its stage in place.
    bool depthInPlace = false;
    // The check runs inside the read, at the moment SHAPE reports its change. If the list were
    // selected before DEPTH was set, it would see the old 2 instead of 4.
    owner.check = [&] (KelParameter* p) { depthInPlace = p == &shape && depth.getValue() == 4; };
    EffectFields::read (*e, fields, Stage::custom);
    EXPECT_EQ (shape.getSelectedId(), 1);
    // Only SHAPE adds to the count here; DEPTH, read in the same stage, stays silent.
    EXPECT_EQ (owner.calls, 2);
    EXPECT_TRUE (depthInPlace);

    // A silent list selects without a word.
    const EffectFields::Table silentList { { "TYPE", kind, Stage::list, 4, true } };
    // The selection moves from 1 to 2, a real change, so the unchanged count shows that the flag
    // held the notice back.
    EffectFields::read (*parse ("<TEST TYPE=\"2\"/>"), silentList, Stage::list);
    EXPECT_EQ (kind.getSelectedId(), 2);
    EXPECT_EQ (owner.calls, 2);
}

// A component's described properties: what SetProperty takes, refuses and
// converts, and what GetProperty reads back.
#include "describedproperties.h"

#include <gtest/gtest.h>

using namespace amf;
using vcert::DescribedProperties;

namespace {

const AMFEnumDescriptionEntry Modes[] = {{0, L"Zero"}, {2, L"Two"}, {5, L"Five"}, {0, nullptr}};

// Declares eight properties in a fixed order, which the info checks rely on: index 2 is Mode and
// index 8 is one past the last. Each caller passes a fresh object, so values set in one case never
// reach another.
void declareSample(DescribedProperties &p)
{
    p.declareBool(L"Flag", true, L"a switch");
    p.declareInt64(L"Count", 10, 1, 100, L"a number");
    p.declareEnum(L"Mode", 2, Modes, L"an enumeration");
    p.declareDouble(L"Gain", 1.0, 0.5, 4.0, L"a factor");
    p.declareSize(L"Size", {1280, 720}, {64, 64}, {4096, 2160}, L"a size");
    p.declareRate(L"Rate", {30, 1}, {1, 1}, {240, 1}, L"a rate");
    p.declareRatio(L"Aspect", {1, 1}, L"a ratio");
    // Extra gets no default, so until setInternal gives it a value there is nothing to read, and
    // set refuses it with AMF_ACCESS_DENIED.
    p.declareReadOnly(L"Extra", AMF_VARIANT_INTERFACE, L"filled by the component");
}

struct SetCase {
    const wchar_t *name;
    AMFVariant value;
    AMF_RESULT expected;
    // Both get after a successful set and validate's converted output must match this, which may
    // differ from value: setting Flag to 7 reads back true.
    AMFVariant readBack; // checked when expected is AMF_OK
};

// Types are compared first, so int64 2 and double 2.0 differ. Sizes and rates are compared field
// by field, and every other type goes through ToInt64, which covers bool and int64.
bool same(const AMFVariant &a, const AMFVariant &b)
{
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case AMF_VARIANT_SIZE:
        return a.ToSize().width == b.ToSize().width && a.ToSize().height == b.ToSize().height;
    case AMF_VARIANT_RATE:
        return a.ToRate().num == b.ToRate().num && a.ToRate().den == b.ToRate().den;
    case AMF_VARIANT_DOUBLE:
        return a.ToDouble() == b.ToDouble();
    default:
        return a.ToInt64() == b.ToInt64();
    }
}

} // namespace

TEST(DescribedPropertiesTest, SetPropertyValidatesNameTypeRangeAndEnumeration)
{
    // Worked conversions: Count given true stores 1, and Gain given 2 stores 2.0. Rate 60000/1001
    // (about 59.94) lies inside 1/1..240/1, while 1/2 falls below it. A zero denominator is an
    // invalid argument rather than out of range. Mode 3 lies between listed values and is refused.
    const SetCase cases[] = {
        {L"Unknown", AMFVariant(1), AMF_NOT_FOUND, {}},
        {L"Extra", AMFVariant(1), AMF_ACCESS_DENIED, {}},
        // types: int64 and bool stand in for each other, int64 for double
        {L"Flag", AMFVariant(false), AMF_OK, AMFVariant(false)},
        {L"Flag", AMFVariant(7), AMF_OK, AMFVariant(true)},
        {L"Count", AMFVariant(true), AMF_OK, AMFVariant(1)},
        {L"Gain", AMFVariant(2), AMF_OK, AMFVariant(2.0)},
        {L"Count", AMFVariant(2.5), AMF_INVALID_ARG, {}},
        {L"Count", AMFVariant("12"), AMF_INVALID_ARG, {}},
        {L"Size", AMFVariant(640), AMF_INVALID_ARG, {}},
        {L"Flag", AMFVariant(1.0), AMF_INVALID_ARG, {}},
        // ranges, bounds included
        {L"Count", AMFVariant(1), AMF_OK, AMFVariant(1)},
        {L"Count", AMFVariant(100), AMF_OK, AMFVariant(100)},
        {L"Count", AMFVariant(0), AMF_OUT_OF_RANGE, {}},
        {L"Count", AMFVariant(101), AMF_OUT_OF_RANGE, {}},
        {L"Gain", AMFVariant(0.25), AMF_OUT_OF_RANGE, {}},
        {L"Size", AMFVariant(AMFConstructSize(1920, 1080)), AMF_OK,
         AMFVariant(AMFConstructSize(1920, 1080))},
        {L"Size", AMFVariant(AMFConstructSize(8192, 720)), AMF_OUT_OF_RANGE, {}},
        {L"Size", AMFVariant(AMFConstructSize(1280, 32)), AMF_OUT_OF_RANGE, {}},
        {L"Rate", AMFVariant(AMFConstructRate(60000, 1001)), AMF_OK,
         AMFVariant(AMFConstructRate(60000, 1001))},
        {L"Rate", AMFVariant(AMFConstructRate(1, 2)), AMF_OUT_OF_RANGE, {}},
        {L"Rate", AMFVariant(AMFConstructRate(300, 1)), AMF_OUT_OF_RANGE, {}},
        {L"Rate", AMFVariant(AMFConstructRate(30, 0)), AMF_INVALID_ARG, {}},
        {L"Aspect", AMFVariant(AMFConstructRatio(16, 0)), AMF_INVALID_ARG, {}},
        // enumerations: listed values only
        {L"Mode", AMFVariant(5), AMF_OK, AMFVariant(5)},
        {L"Mode", AMFVariant(3), AMF_OUT_OF_RANGE, {}},
        {L"Mode", AMFVariant(-1), AMF_OUT_OF_RANGE, {}},
    };
    for (const SetCase &c : cases) {
        // The value is printed through ToInt64 only to tell cases apart in a failure message.
        SCOPED_TRACE(testing::Message() << "property " << c.name << " case value "
                                        << c.value.ToInt64());
        // A fresh object per case keeps an earlier successful set from changing what a later case
        // starts with.
        DescribedProperties p;
        declareSample(p);
        AMFVariant before;
        // Unknown and the still-empty Extra have no value before set, so after a refusal get must
        // fail for them too.
        const bool hadValue = p.get(c.name, &before) == AMF_OK;
        EXPECT_EQ(p.set(c.name, c.value), c.expected);

        AMFVariant after;
        if (c.expected == AMF_OK) {
            ASSERT_EQ(p.get(c.name, &after), AMF_OK);
            EXPECT_TRUE(same(after, c.readBack));
            AMFVariant checked;
            // validate with an output pointer must accept the same value and convert it the same
            // way as set, without storing anything.
            EXPECT_EQ(p.validate(c.name, c.value, &checked), AMF_OK);
            EXPECT_TRUE(same(checked, c.readBack));
        } else {
            // a refused value leaves the property as it was
            EXPECT_EQ(p.get(c.name, &after) == AMF_OK, hadValue);
            if (hadValue)
                EXPECT_TRUE(same(after, before));
            // Only set's refusal is checked for the read-only case. For every other refused case,
            // validate with a null output pointer must give set's error.
            if (c.expected != AMF_ACCESS_DENIED)
                EXPECT_EQ(p.validate(c.name, c.value, nullptr), c.expected);
        }
    }
}

TEST(DescribedPropertiesTest, UnsetPropertiesReadTheirDefaultsAndClearRestoresThem)
{
    DescribedProperties p;
    declareSample(p);
    // value returns the declared default while nothing has been set.
    EXPECT_EQ(p.value(L"Count").ToInt64(), 10);
    EXPECT_TRUE(p.value(L"Flag").ToBool());
    EXPECT_EQ(p.value(L"Size").ToSize().width, 1280);
    EXPECT_EQ(p.value(L"Rate").ToRate().num, 30u);

    // A read-only interface without a value yet has nothing to read.
    AMFVariant extra;
    EXPECT_EQ(p.get(L"Extra", &extra), AMF_NOT_FOUND);
    EXPECT_FALSE(p.has(L"Extra"));
    EXPECT_EQ(p.setInternal(L"Extra", AMFVariant(42)), AMF_OK);
    EXPECT_TRUE(p.has(L"Extra"));

    ASSERT_EQ(p.set(L"Count", AMFVariant(55)), AMF_OK);
    // clear drops values given through set, but not the one given through setInternal.
    p.clear();
    EXPECT_EQ(p.value(L"Count").ToInt64(), 10);
    EXPECT_EQ(p.value(L"Extra").ToInt64(), 42); // the component's own value stays

    // Info describes each property as declared, in declaration order.
    ASSERT_EQ(p.infoCount(), 8u);
    // Eight properties were declared, so index 8 is out of range. The enum description pointer
    // comes back as the same Modes array, not a copy.
    const AMFPropertyInfo *info = nullptr;
    ASSERT_EQ(p.info(L"Count", &info), AMF_OK);
    EXPECT_STREQ(info->name, L"Count");
    EXPECT_EQ(info->type, AMF_VARIANT_INT64);
    EXPECT_EQ(info->minValue.ToInt64(), 1);
    EXPECT_EQ(info->maxValue.ToInt64(), 100);
    EXPECT_EQ(info->defaultValue.ToInt64(), 10);
    ASSERT_EQ(p.info(2u, &info), AMF_OK);
    EXPECT_STREQ(info->name, L"Mode");
    EXPECT_EQ(info->enumDescription, Modes);
    EXPECT_EQ(p.info(L"Unknown", &info), AMF_NOT_FOUND);
    EXPECT_EQ(p.info(8u, &info), AMF_OUT_OF_RANGE);
}

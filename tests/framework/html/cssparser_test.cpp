/*
 * Runs the stylesheet parser and the state-selector helpers over tables of input and expected
 * text, with no window or widgets needed. A sheet goes through css::parse, and the resulting rules
 * are flattened to a single string, so one comparison covers order, selectors, state conditions
 * and declarations together. The stages beneath, block splitting and declaration splitting, are
 * also called directly, to pin down whitespace and nesting that the flattened form hides. The last
 * tests feed selectors straight to the functions that strip state pseudo-classes and collect them,
 * then probe the name lookups.
 */
#include <gtest/gtest.h>

#include <framework/html/cssparser.h>
#include <framework/html/statecondition.h>
#include <framework/html/stylealiases.h>

namespace {

// Joins the conditions with single spaces in list order, a "!" before each negated one, so hover
// and a negated disabled give "hover !disabled". An empty list gives an empty string.
std::string conditions(const std::vector<StateCondition>& list)
{
    std::string out;
    for (const StateCondition& condition : list)
        out += (out.empty() ? "" : " ") + std::string(condition.negated ? "!" : "") + condition.state;
    return out;
}

// "#order selector[conditions] ... { property=value; property=value! }", "!" marking importance.
std::string dump(const std::vector<CssRule>& rules)
{
    std::string out;
    for (const CssRule& rule : rules) {
        out += (out.empty() ? "#" : " #") + std::to_string(rule.order);
        // stateConditions runs parallel to selectors: entry i holds the states taken from selector
        // i, so both need the same length. Selectors are joined by a space, which makes the list
        // "a, b" print the same as the descendant selector "a b".
        for (size_t i = 0; i < rule.selectors.size(); ++i) {
            out += " " + rule.selectors[i];
            if (!rule.stateConditions[i].empty())
                out += "[" + conditions(rule.stateConditions[i]) + "]";
        }
        out += " {";
        for (const CssDeclaration& declaration : rule.declarations)
            out += " " + declaration.property + "=" + declaration.value + (declaration.important ? "!" : "") + ";";
        out += " }";
    }
    return out;
}

TEST(CssParserTest, Rules)
{
    const struct
    {
        const char* css;
        const char* rules;
    } cases[] = {
        { "a{color:red}b{color:blue}", "#0 a { color=red; } #1 b { color=blue; }" },
        { "@media (max-width: 10px) { .x { width: 1px } }", "#0 .x { width=1px; }" },
        { "a{} @supports (x) { @media print { b{c:d} } } e{}", "#0 a { } #1 b { c=d; } #2 e { }" },
        { "@import url(x.css); p { }", "#0 p { }" },
        { "@charset \"x\";@font-face { font-family: x } p{}", "#0 p { }" },
        { "@keyframes k { from { a: 1 } 50% { a: 2 } to { a: 3 } }",
            "#0 from { a=1; } #1 50% { a=2; } #2 to { a=3; }" },
        { "p { COLOR : Red ; }", "#0 p { color=Red; }" },
        { "a:hover, , b { }", "#0 a[hover] b { }" },
        { ":hover { }", "#0 *[hover] { }" },
        { "a, b:not(.x,.y) , [t=','] ,, { }", "#0 a b:not(.x,.y) [t=','] { }" },
        { " , { x: 1 } p{}", "#0 p { }" },
        // A block without "{" ends the parse; a block without "}" runs to the end.
        { "a{x:1} b", "#0 a { x=1; }" },
        { "a{x:1", "#0 a { x=1; }" },
        { "@media x", "" },
        { "a { content: '}' ; b: 1 }", "#0 a { content='}'; b=1; }" },
        // The brace that opens a block is the first one, quoted or not.
        { "a[t='{'] { x: 1 }", "#0 a[t=' { }" },
        // Comment removal does not know strings.
        { "/**/a/* x */{b:1}/*", "#0 a { b=1; }" },
        { "p { content: '/*' } q { x: 1 } /* */", "#0 p { content='; }" },
        { "a{x:1}/* never closed b{y:2}", "#0 a { x=1; }" },
        { "a{x:1}/*", "#0 a { x=1; }" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(dump(css::parse(c.css)), c.rules) << c.css;
}

TEST(CssParserTest, Declarations)
{
    // A semicolon ends a declaration only outside quotes, parentheses, brackets and braces. Names
    // become lower case and lose a leading "--", values keep their case, and a repeated property
    // stays twice, in source order. Importance needs "!" directly before the word, in either case,
    // so "1 ! important" remains plain text. Control characters around a value are trimmed, but
    // the UTF-8 bytes in the last case must survive, though they are negative where char is
    // signed.
    const struct
    {
        const char* body;
        const char* declarations;
    } cases[] = {
        { "background: url(a;b.png)", "background=url(a;b.png);" },
        { "content: 'a;b'; x: \"c;\\\"d\"", "content='a;b'; x=\"c;\\\"d\";" },
        { "x: 1 !important", "x=1!;" },
        { "x: !important", "x=!;" },
        { "x: red!IMPORTANT", "x=red!;" },
        { "x: a!b !important", "x=a!b!;" },
        { "x: important; y: 1 ! important", "x=important; y=1 ! important;" },
        { "a: 1; a: 2", "a=1; a=2;" },
        { "--accent: #f80; --: x", "accent=#f80; =x;" },
        { "x; : 1; y{z}; w: 2", "w=2;" },
        { "a: b { c: d } ; e: f", "a=b { c: d }; e=f;" },
        { "a: [x;y] (p;q); b: 1", "a=[x;y] (p;q); b=1;" },
        { "A-B:\t\x01v\x02 ;", "a-b=v;" },
        { "x: \xC3\xA4 ", "x=\xC3\xA4;" },
    };
    for (const auto& c : cases) {
        std::string out;
        for (const CssDeclaration& declaration : css::detail::parseDeclarations(c.body))
            out += (out.empty() ? "" : " ") + declaration.property + "=" + declaration.value
                + (declaration.important ? "!" : "") + ";";
        EXPECT_EQ(out, c.declarations) << c.body;
    }
}

TEST(CssParserTest, BlocksKeepTheirPreludes)
{
    // Bodies come back raw, with their inner spaces. An ordinary block fills selector and leaves
    // prelude empty; an at-rule block does the reverse and is marked nested, its body still to be
    // split.
    const std::vector<css::detail::RawBlock> blocks = css::detail::splitBlocks("  a b { x } @media  screen { c{} }");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].selector, "a b ");
    EXPECT_EQ(blocks[0].body, " x ");
    EXPECT_FALSE(blocks[0].nested);
    EXPECT_EQ(blocks[0].prelude, "");
    EXPECT_EQ(blocks[1].selector, "");
    EXPECT_EQ(blocks[1].body, " c{} ");
    EXPECT_TRUE(blocks[1].nested);
    EXPECT_EQ(blocks[1].prelude, "@media  screen");
}

TEST(CssParserTest, DeepAtRulesAndSelectorsNeitherCrashNorTakeLong)
{
    std::string sheet;
    for (int i = 0; i < 20; ++i)
        sheet += "@media x {";
    sheet += "p { a: 1 }";
    EXPECT_EQ(dump(css::parse(sheet)), "#0 p { a=1; }");

    // None of these blocks is closed. The nesting limit therefore lies somewhere between the 20
    // levels accepted above and this depth, and the p rule inside goes with the dropped blocks.
    std::string hostile;
    for (int i = 0; i < 100'000; ++i)
        hostile += "@a{";
    hostile += "p{}";
    EXPECT_EQ(dump(css::parse(hostile)), "") << "blocks nested that deep are dropped";

    // 40,000 closed :not( around a:hover, then 10,000 :is( left open. Only survival and the single
    // declaration are checked, not the selector that results.
    std::string selector;
    for (int i = 0; i < 40'000; ++i)
        selector += ":not(";
    selector += "a:hover";
    selector.append(40'000, ')');
    for (int i = 0; i < 10'000; ++i)
        selector += ":is(";
    const std::vector<CssRule> rules = css::parse(selector + "{x:1}");
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].declarations.size(), 1u);
}

TEST(CssStateTest, StateConditionsAreTakenOutOfSelectors)
{
    // Negation does not toggle: a state inside two nested :not( is still "!hover". States from all
    // alternatives of a list end up in one flat list, as with focus and active under :where. An
    // alternative or :not() left empty by the removal vanishes, and a selector with nothing left
    // becomes "*". Structural pseudo-classes stay in the selector, and text in quotes or attribute
    // brackets is untouched.
    const struct
    {
        const char* selector;
        const char* stripped;
        const char* conditions;
    } cases[] = {
        { "button:hover", "button", "hover" },
        { "a:not(:disabled)", "a", "!disabled" },
        { "a:not(.x)", "a:not(.x)", "" },
        { ":is(a:hover, b)", ":is(a,b)", "hover" },
        { ":is(:hover)", "*", "hover" },
        { "li:FIRST-CHILD", "li:first-child", "" },
        { "p::before", "pbefore", "" },
        { "input:checked + label", "input + label", "checked" },
        { "a:visited", "a", "" },
        { "a:HOVER:Focus-Visible", "a", "hover focus-visible" },
        { "a:nth-child(2N+1):hover", "a:nth-child(2N+1)", "hover" },
        { "a:nth-last-of-type( 2 ):root:empty:scope", "a:nth-last-of-type( 2 ):root:empty:scope", "" },
        { "a:lang(en) b", "a b", "" },
        { "a[title=':hover'] \"x:focus\"", "a[title=':hover'] \"x:focus\"", "" },
        { "a[b=\"]\"]:hover", "a[b=\"]\"]", "hover" },
        { ":where(:focus, .x:active)", ":where(.x)", "focus active" },
        { ":has(> a:hover)", ":has(> a)", "hover" },
        { "a:not(:not(:hover))", "a", "!hover" },
        { "a:not(b:pressed, c:dragging)", "a:not(b,c)", "!pressed !dragging" },
        { "a:is(x:enabled", "a:is(x)", "enabled" },
        { "a: b", "a: b", "" },
        { ":hover:focus-within", "*", "hover focus-within" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(css::stripStatePseudoClasses(c.selector), c.stripped) << c.selector;
        EXPECT_EQ(conditions(css::collectStateConditions(c.selector)), c.conditions) << c.selector;
    }
    // The second argument starts the walk as if already inside one :not(, so a plain hover comes
    // out negated.
    EXPECT_EQ(conditions(css::collectStateConditions("a:hover", 1)), "!hover");
    EXPECT_TRUE(css::isWidgetStateName("dragging"));
    EXPECT_FALSE(css::isWidgetStateName("visited"));
}

TEST(CssStateTest, TheNameTables)
{
    const char* inherited[] = { "color", "cursor", "direction", "font", "font-family", "font-scale", "font-size",
        "font-style", "font-variant", "font-weight", "letter-spacing", "line-height", "text-align", "text-indent",
        "text-transform", "unicode-bidi", "white-space", "word-spacing", "writing-mode", "hyphens", "text-lang" };
    for (const char* property : inherited)
        EXPECT_TRUE(css::isInheritedProperty(property)) << property;
    EXPECT_FALSE(css::isInheritedProperty("background-color"));
    // The lookup is case-sensitive, which suits the lower-case names that declaration parsing
    // produces.
    EXPECT_FALSE(css::isInheritedProperty("Color"));

    EXPECT_EQ(css::imageStyleKeyForAttribute("src"), "image-source");
    // A leading "*" moves to the front of the whole key rather than staying beside the attribute
    // name.
    EXPECT_EQ(css::imageStyleKeyForAttribute("*src"), "*image-source");
    EXPECT_EQ(css::imageStyleKeyForAttribute("individual-animation"), "image-individual-animation");
    EXPECT_EQ(css::imageStyleKeyForAttribute("border-left"), "image-border-left");
    // An attribute without an image style gives an empty key.
    EXPECT_EQ(css::imageStyleKeyForAttribute("alt"), "");
}

} // namespace

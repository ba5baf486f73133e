/*
 * Turns a small text language that describes binary messages into a tree of nodes, then walks such
 * a tree either to write bytes or to read bytes into JSON. Text passes through the tokenizer and a
 * recursive-descent parser; the writer and the reader then follow the same node kinds and share
 * the condition, count and integer-range helpers, so both directions agree on branches and widths.
 * Named fields are stored in bindings as the walk passes them, and conditions, counts and
 * arguments look them up there, so a field has to come before whatever names it. Bad layouts or
 * values raise LayoutError here, and input bytes that contradict the layout raise WireError.
 */
#include "layout.h"

#include <cctype>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace gameserver::layout {

namespace {

// ---------------------------------------------------------------- tokens

struct Token
{
    // End is the default kind, so a default-built token is the end mark. Punct covers the
    // two-character comparisons as well as single signs.
    enum class Kind
    {
        End,
        Ident,
        Int,
        Real,
        Text,
        Punct
    };
    Kind kind { Kind::End };
    std::string text;
    // Meaningful for Int alone. A minus sign is a Punct token of its own, and the parser applies
    // it.
    int64_t integer { 0 };
    double real { 0 };
};

// One pass from left to right. For example, n*u16:id gives Ident n, Punct *, Ident u16, Punct :,
// Ident id and End.
std::vector<Token> tokenize(const std::string_view source)
{
    std::vector<Token> tokens;
    size_t i = 0;
    // Captures i by reference, so the message gives the byte offset reached when the failure
    // happens.
    auto fail = [&](const std::string& what) { throw LayoutError(fmt::format("{} at {} in \"{}\"", what, i, source)); };
    while (i < source.size()) {
        const char c = source[i];
        // The cast matters: the character functions are undefined for negative char values, which
        // bytes above 127 can be.
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        Token token;
        // A digit may follow but not start a name, which keeps u8 or f12 in one token.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const size_t start = i;
            while (i < source.size() && (std::isalnum(static_cast<unsigned char>(source[i])) || source[i] == '_'))
                ++i;
            token.kind = Token::Kind::Ident;
            token.text = std::string(source.substr(start, i - start));
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            const size_t start = i;
            // The 0x prefix stays in the substring, because stoull accepts it in base 16: 0x1F
            // gives 31.
            if (c == '0' && i + 1 < source.size() && (source[i + 1] == 'x' || source[i + 1] == 'X')) {
                i += 2;
                while (i < source.size() && std::isxdigit(static_cast<unsigned char>(source[i])))
                    ++i;
                token.kind = Token::Kind::Int;
                token.integer
                    = static_cast<int64_t>(std::stoull(std::string(source.substr(start, i - start)), nullptr, 16));
            } else {
                // A dot decides the kind: 15 is Int and 1.5 is Real. So 2.0 is Real too and is
                // refused where a count or a mode number is wanted.
                while (i < source.size() && (std::isdigit(static_cast<unsigned char>(source[i])) || source[i] == '.'))
                    ++i;
                const std::string number(source.substr(start, i - start));
                if (number.find('.') != std::string::npos) {
                    token.kind = Token::Kind::Real;
                    token.real = std::stod(number);
                } else {
                    token.kind = Token::Kind::Int;
                    token.integer = static_cast<int64_t>(std::stoull(number));
                }
            }
        } else if (c == '"') {
            ++i;
            token.kind = Token::Kind::Text;
            // There are no escapes: a backslash is kept as it stands, and a text cannot contain a
            // double quote.
            while (i < source.size() && source[i] != '"')
                token.text += source[i++];
            if (i >= source.size())
                fail("an unended string");
            ++i;
        } else {
            token.kind = Token::Kind::Punct;
            // Pairs are tried before single characters; otherwise >= would split into > and =, and
            // the second half would look like the start of a value.
            static constexpr std::string_view pairs[] = { "==", "!=", ">=", "<=" };
            for (const std::string_view pair : pairs)
                if (source.substr(i, 2) == pair)
                    token.text = std::string(pair);
            if (token.text.empty()) {
                if (std::string_view("[](){}*=:@,$%!&|<>-").find(c) == std::string_view::npos)
                    fail(fmt::format("'{}' is not part of the language", c));
                token.text = std::string(1, c);
            }
            // Moves on by one or two characters, depending on whether a single sign or a pair
            // matched.
            i += token.text.size();
        }
        tokens.push_back(std::move(token));
    }
    // The closing End token keeps the list from being empty, which the index clamps in peek and
    // next depend on.
    tokens.push_back({});
    return tokens;
}

// ---------------------------------------------------------------- parser

const std::map<std::string, FieldType, std::less<>>& builtinTypes()
{
    // Built once, on first use. These names win over record names, because atom looks here first.
    static const std::map<std::string, FieldType, std::less<>> types { { "u8", FieldType::U8 },
        { "u16", FieldType::U16 }, { "u32", FieldType::U32 }, { "u64", FieldType::U64 }, { "i8", FieldType::I8 },
        { "i16", FieldType::I16 }, { "i32", FieldType::I32 }, { "str", FieldType::Str }, { "dbl", FieldType::Dbl },
        { "pos", FieldType::Pos }, { "bytes", FieldType::Bytes }, { "mode", FieldType::Mode } };
    return types;
}

// Recursive descent over the token list, without backtracking. Each method starts at m_at and
// leaves it just after what it took. The two public methods are the entry points and insist that
// the whole text is used up; a Parser is meant for one such call.
class Parser
{
public:
    Parser(const std::string_view source, const Grammar& grammar, std::set<std::string>& expanding)
        : m_source(source)
        , m_tokens(tokenize(source))
        , m_grammar(grammar)
        , m_expanding(expanding)
    { }

    // Without the End check, a text such as "f1 f2" would quietly count as f1 alone, since no
    // operator joins the two.
    Expr conditionAll()
    {
        Expr condition = expression();
        if (peek().kind != Token::Kind::End)
            fail("the condition goes on");
        return condition;
    }

    // sequence also stops at a closing parenthesis, so an unmatched one at the top level is left
    // over and gets caught here.
    Layout parseAll()
    {
        Layout layout = sequence();
        if (peek().kind != Token::Kind::End)
            fail("an item was expected");
        return layout;
    }

private:
    // The clamp makes looking past the end yield the End token, so lookahead needs no bounds
    // checks of its own.
    const Token& peek(const size_t ahead = 0) const { return m_tokens[std::min(m_at + ahead, m_tokens.size() - 1)]; }
    // Returns a copy and steps forward. m_at may run past the last token, where the clamp keeps
    // giving End.
    Token next() { return m_tokens[std::min(m_at++, m_tokens.size() - 1)]; }
    bool isPunct(const char* text, const size_t ahead = 0) const
    {
        return peek(ahead).kind == Token::Kind::Punct && peek(ahead).text == text;
    }
    bool isIdent(const char* text, const size_t ahead = 0) const
    {
        return peek(ahead).kind == Token::Kind::Ident && peek(ahead).text == text;
    }
    void expect(const char* text)
    {
        if (!isPunct(text))
            fail(fmt::format("'{}' was expected", text));
        ++m_at;
    }
    // Being noreturn lets unary end in a call to it without a return statement. The position
    // counts tokens, not characters, and is often one past the culprit because next has already
    // stepped over it.
    [[noreturn]] void fail(const std::string& what) const
    {
        throw LayoutError(fmt::format("{} at token {} of \"{}\"", what, m_at, m_source));
    }

    // Stops in front of a closing parenthesis without taking it; atom does that for its group. An
    // empty sequence is allowed, so () is a group without children.
    Layout sequence()
    {
        Layout out;
        while (peek().kind != Token::Kind::End && !isPunct(")"))
            item(out);
        return out;
    }

    // Appends one item; a shared layout splices in all of its own.
    void item(Layout& out)
    {
        // Builds "[condition] a else b": the first child is taken when the condition holds, the
        // second otherwise. An else goes to the nearest condition, so in "[f1] [f2] u8 else u16"
        // it belongs to f2.
        if (isPunct("[")) {
            ++m_at;
            Node node;
            node.kind = Node::Kind::If;
            node.condition = expression();
            expect("]");
            node.children.push_back(single());
            if (isIdent("else")) {
                ++m_at;
                node.children.push_back(single());
            }
            out.push_back(std::move(node));
            return;
        }
        // A count and a type can both start with a name, so the star decides. The accepted shapes
        // are 3*u8, n*u8 and n-1*u8; in the last one the star is three tokens ahead.
        const bool countAhead = (peek().kind == Token::Kind::Int && isPunct("*", 1))
            || (peek().kind == Token::Kind::Ident && (isPunct("*", 1) || (isPunct("-", 1) && isPunct("*", 3))));
        if (countAhead) {
            Node node;
            node.kind = Node::Kind::Repeat;
            const Token count = next();
            if (count.kind == Token::Kind::Int) {
                // A fixed count goes into countNumber, which countOf tries first; a named one goes
                // into countName and is looked up during the walk.
                node.countNumber = count.integer;
            } else {
                node.countName = count.text;
                if (isPunct("-")) {
                    ++m_at;
                    const Token less = next();
                    if (less.kind != Token::Kind::Int)
                        fail("a number was expected after '-'");
                    // Taken off the named count when the tree is walked: n-1*u8 with n at 4 gives
                    // three passes.
                    node.countLess = less.integer;
                }
            }
            expect("*");
            // The body is itself an item, so repeats nest: 2*3*u8 covers six bytes.
            node.children.push_back(single());
            out.push_back(std::move(node));
            return;
        }
        if (isPunct("%")) {
            ++m_at;
            const Token name = next();
            if (name.kind != Token::Kind::Ident)
                fail("a shared layout's name was expected after '%'");
            // A grammar without a lookup function is treated like one that doesn't know the name.
            const auto text = m_grammar.shared ? m_grammar.shared(name.text) : std::nullopt;
            if (!text)
                fail("no shared layout " + name.text);
            // The set holds just the names being expanded at this moment. Using one shared layout
            // twice side by side is therefore fine, while a loop through itself, directly or by
            // way of others, is refused.
            if (m_expanding.contains(name.text))
                fail("the shared layout " + name.text + " uses itself");
            m_expanding.insert(name.text);
            // The shared text is parsed to its own end, so parentheses must balance inside it. The
            // nested parser shares m_expanding, which is how indirect loops are noticed.
            Layout inner = Parser(*text, m_grammar, m_expanding).parseAll();
            m_expanding.erase(name.text);
            for (Node& node : inner)
                out.push_back(std::move(node));
            return;
        }
        out.push_back(atom());
    }

    // One item as the branch of a condition or the body of a repeat: a shared layout of several items is
    // taken as a group.
    Node single()
    {
        Layout items;
        item(items);
        // A lone item is not wrapped, so a repeated field keeps its name where the reader looks
        // for it. Several items, or none from an empty shared layout, become a group.
        if (items.size() == 1)
            return std::move(items.front());
        Node group;
        group.kind = Node::Kind::Group;
        group.children = std::move(items);
        return group;
    }

    // Takes a group or a typed field, with suffixes in a fixed order: value, name, argument. For
    // example, u8=3:kind is a byte of value 3 stored as kind; writing the name before the value
    // would not parse.
    Node atom()
    {
        Node node;
        if (isPunct("(")) {
            ++m_at;
            node.kind = Node::Kind::Group;
            // A group takes a name but neither a value nor an argument.
            node.children = sequence();
            expect(")");
        } else {
            const Token type = next();
            if (type.kind != Token::Kind::Ident)
                fail("a type was expected");
            const auto& builtins = builtinTypes();
            if (const auto found = builtins.find(type.text); found != builtins.end()) {
                node.type = found->second;
            } else if (m_grammar.records.contains(type.text)) {
                node.type = FieldType::Record;
                node.record = type.text;
            } else {
                fail("unknown type " + type.text);
            }
            if (isPunct("=")) {
                ++m_at;
                node.value = literal();
            }
        }
        if (isPunct(":")) {
            ++m_at;
            const Token name = next();
            if (name.kind != Token::Kind::Ident)
                fail("a name was expected after ':'");
            node.name = name.text;
        }
        // The argument names an earlier field: the byte count for bytes, or the value handed to a
        // record.
        if (node.kind == Node::Kind::Field && isPunct("@")) {
            ++m_at;
            const Token arg = next();
            if (arg.kind != Token::Kind::Ident)
                fail("a field name was expected after '@'");
            node.arg = arg.text;
        }
        return node;
    }

    // Reads a list, a reference, a number or a text. Lists may nest, and an empty list is refused
    // because at least one element is parsed.
    Literal literal()
    {
        Literal out;
        if (isPunct("{")) {
            ++m_at;
            out.kind = Literal::Kind::List;
            do {
                out.list.push_back(literal());
            } while (isPunct(",") && ++m_at);
            expect("}");
            return out;
        }
        if (isPunct("$")) {
            ++m_at;
            const Token name = next();
            if (name.kind != Token::Kind::Ident)
                fail("a reference name was expected after '$'");
            out.kind = Literal::Kind::Ref;
            out.text = name.text;
            return out;
        }
        bool negative = false;
        if (isPunct("-")) {
            ++m_at;
            negative = true;
        }
        const Token token = next();
        if (token.kind == Token::Kind::Int) {
            out.kind = Literal::Kind::Int;
            out.integer = negative ? -token.integer : token.integer;
        } else if (token.kind == Token::Kind::Real) {
            out.kind = Literal::Kind::Real;
            out.real = negative ? -token.real : token.real;
        } else if (token.kind == Token::Kind::Text && !negative) {
            // The sign check leaves a minus in front of a text to the failure below.
            out.kind = Literal::Kind::Text;
            out.text = token.text;
        } else {
            fail("a value was expected");
        }
        return out;
    }

    // Or binds loosest, so f1 | f2 & f3 means f1 or both of the others. Chains group to the left:
    // a | b | c becomes (a | b) | c.
    Expr expression()
    {
        Expr left = conjunction();
        while (isPunct("|")) {
            ++m_at;
            Expr both;
            both.op = Expr::Op::Or;
            both.args = { std::move(left), conjunction() };
            left = std::move(both);
        }
        return left;
    }

    // And binds tighter than or because its operands come from unary, which accepts an or only
    // within parentheses.
    Expr conjunction()
    {
        Expr left = unary();
        while (isPunct("&")) {
            ++m_at;
            Expr both;
            both.op = Expr::Op::And;
            both.args = { std::move(left), unary() };
            left = std::move(both);
        }
        return left;
    }

    // Takes a negation, a parenthesised condition or one basic test. Since a comparison is read
    // here as a whole, !n==1 negates the comparison and not n, while !f1 & f2 negates f1 alone.
    Expr unary()
    {
        if (isPunct("!")) {
            ++m_at;
            Expr negation;
            negation.op = Expr::Op::Not;
            negation.args = { unary() };
            return negation;
        }
        if (isPunct("(")) {
            ++m_at;
            Expr inner = expression();
            expect(")");
            return inner;
        }
        const Token name = next();
        if (name.kind != Token::Kind::Ident)
            fail("a condition was expected");
        Expr out;
        const std::string& text = name.text;
        // An f followed by digits alone is a feature test, f12 asking for feature 12. A field with
        // such a name therefore can't be compared; plain f or f1x still can.
        if (text.size() > 1 && text[0] == 'f' && std::all_of(text.begin() + 1, text.end(), ::isdigit)) {
            out.op = Expr::Op::Feature;
            out.number = std::stoi(text.substr(1));
            return out;
        }
        // Asking for the parenthesis leaves both words usable as field names: mode==3 compares a
        // field called mode.
        if ((text == "classified" || text == "mode") && isPunct("(")) {
            ++m_at;
            const Token argument = next();
            if (text == "classified") {
                if (argument.kind != Token::Kind::Ident)
                    fail("classified takes a field name");
                out.op = Expr::Op::Classified;
                out.name = argument.text;
            } else {
                if (argument.kind != Token::Kind::Int)
                    fail("mode takes a mode number");
                out.op = Expr::Op::HasMode;
                out.number = argument.integer;
            }
            expect(")");
            return out;
        }
        // The set is written bare, as in "n in 1,2,5", and runs on for as long as commas follow.
        // Members are Int tokens, so a negative one is refused.
        if (isIdent("in")) {
            ++m_at;
            out.op = Expr::Op::FieldIn;
            out.name = text;
            do {
                const Token member = next();
                if (member.kind != Token::Kind::Int)
                    fail("a number was expected in the set");
                out.set.push_back(member.integer);
            } while (isPunct(",") && ++m_at);
            return out;
        }
        // The order of this list doesn't matter, because the tokenizer has already joined the
        // pairs and each token is matched whole.
        static constexpr const char* compares[] = { "==", "!=", ">=", "<=", "<", ">" };
        for (const char* compare : compares) {
            if (!isPunct(compare))
                continue;
            ++m_at;
            out.compare = compare;
            // The names v and p are taken for the client and protocol versions, so fields called
            // that cannot be compared with these operators.
            out.op = text == "v" ? Expr::Op::Client : text == "p" ? Expr::Op::Protocol : Expr::Op::Field;
            out.name = text;
            const Token operand = next();
            if (operand.kind == Token::Kind::Int)
                out.number = operand.integer;
            else if (operand.kind == Token::Kind::Text && out.op == Expr::Op::Field
                && (out.compare == "==" || out.compare == "!="))
                out.text = operand.text;
            else
                fail("a number was expected after " + out.compare);
            return out;
        }
        fail("a comparison was expected after " + text);
    }

    std::string_view m_source;
    std::vector<Token> m_tokens;
    const Grammar& m_grammar;
    std::set<std::string>& m_expanding;
    size_t m_at { 0 };
};

// ---------------------------------------------------------------- evaluation

bool compare(const int64_t left, const std::string& op, const int64_t right)
{
    if (op == "==")
        return left == right;
    if (op == "!=")
        return left != right;
    if (op == ">=")
        return left >= right;
    if (op == "<=")
        return left <= right;
    if (op == "<")
        return left < right;
    // What is left is the greater-than sign, the last of the six operators the parser lets
    // through.
    return left > right;
}

// An unset name is an error rather than zero, so a misspelling or a use before the field shows up
// at once. The result refers into the map and is valid for as long as that entry exists.
const Value& bound(const Bindings& bindings, const std::string& name)
{
    const auto found = bindings.find(name);
    if (found == bindings.end())
        throw LayoutError("the condition or count names " + name + ", which no earlier field set");
    return found->second;
}

int64_t numberOf(const Value& value, const std::string& name)
{
    // An item counts as its id, so conditions can compare it like a plain number.
    if (value.kind == Value::Kind::Int || value.kind == Value::Kind::Item)
        return value.integer;
    throw LayoutError(name + " is not a number");
}

// Evaluates the condition tree against the context and the fields bound so far. And and or stop as
// soon as the left side decides, so in "f5 & n==1" n may be unset when feature 5 is off.
bool test(const Expr& e, const Context& context, const Bindings& bindings)
{
    switch (e.op) {
        case Expr::Op::Feature:
            return context.feature(static_cast<int>(e.number));
        case Expr::Op::Client:
            return compare(context.clientVersion(), e.compare, e.number);
        case Expr::Op::Protocol:
            return compare(context.protocolVersion(), e.compare, e.number);
        case Expr::Op::Field: {
            const Value& value = bound(bindings, e.name);
            if (e.text) {
                if (value.kind != Value::Kind::Text)
                    throw LayoutError(e.name + " is not a text");
                // One line serves both operators. With != and unequal texts, the left side is
                // false and so is the right, which makes the result true.
                return (value.text == *e.text) == (e.compare == "==");
            }
            return compare(numberOf(value, e.name), e.compare, e.number);
        }
        case Expr::Op::FieldIn: {
            const int64_t value = numberOf(bound(bindings, e.name), e.name);
            return std::find(e.set.begin(), e.set.end(), value) != e.set.end();
        }
        case Expr::Op::Classified:
            return context.classified(numberOf(bound(bindings, e.name), e.name));
        case Expr::Op::HasMode:
            // Asks the same question as the writer does before a mode field, so this condition can
            // guard a field whose mode has no byte at some versions.
            return context.modeByte(static_cast<int>(e.number)).has_value();
        case Expr::Op::Not:
            return !test(e.args[0], context, bindings);
        case Expr::Op::And:
            return test(e.args[0], context, bindings) && test(e.args[1], context, bindings);
        case Expr::Op::Or:
            return test(e.args[0], context, bindings) || test(e.args[1], context, bindings);
    }
    return false;
}

int64_t countOf(const Node& node, const Bindings& bindings)
{
    if (node.countNumber >= 0)
        return node.countNumber;
    // The clamp covers a subtraction that drops below zero: n-1 with n at 0 gives no passes
    // instead of -1.
    return std::max<int64_t>(0, numberOf(bound(bindings, node.countName), node.countName) - node.countLess);
}

// The upper bound is unsigned because the u64 maximum does not fit an int64_t; the lower bound is
// signed for the i types.
struct IntRange
{
    int bytes;
    int64_t low;
    uint64_t high;
};

IntRange rangeOf(const FieldType type)
{
    switch (type) {
        case FieldType::U8:
            return { 1, 0, UINT8_MAX };
        case FieldType::U16:
            return { 2, 0, UINT16_MAX };
        case FieldType::U32:
            return { 4, 0, UINT32_MAX };
        case FieldType::U64:
            return { 8, 0, UINT64_MAX };
        case FieldType::I8:
            return { 1, INT8_MIN, INT8_MAX };
        case FieldType::I16:
            return { 2, INT16_MIN, INT16_MAX };
        case FieldType::I32:
            return { 4, INT32_MIN, INT32_MAX };
        default:
            // The built-in types that are not integers have branches of their own in the reader
            // and the writer and do not come here for a width.
            return { 0, 0, 0 };
    }
}

// ---------------------------------------------------------------- writer

class Writer
{
public:
    // The bindings belong to the caller. Names already in them can be used by the layout from its
    // first node, and names the layout sets remain there afterwards.
    Writer(Context& context, Bindings& bindings)
        : m_context(context)
        , m_bindings(bindings)
    { }

    void run(const Layout& layout)
    {
        for (const Node& node : layout)
            visit(node);
    }

    Bytes take() { return m_out.take(); }

private:
    // Works out a literal at the moment of writing, so a reference is asked for anew in every
    // pass. No literal gives an empty value, which field replaces with a default or refuses,
    // depending on the type.
    Value resolve(const Literal& literal)
    {
        switch (literal.kind) {
            case Literal::Kind::None:
                return {};
            case Literal::Kind::Int:
                return Value::of(literal.integer);
            case Literal::Kind::Real: {
                Value value;
                value.kind = Value::Kind::Real;
                value.real = literal.real;
                return value;
            }
            case Literal::Kind::Text:
                return Value::of(literal.text);
            case Literal::Kind::Ref:
                return pass(m_context.reference(literal.text));
            case Literal::Kind::List: {
                if (literal.list.empty())
                    return {};
                // Uses the innermost repeat pass and wraps around: {1,2,3} over five passes writes
                // 1, 2, 3, 1, 2. Outside a repeat, the first element is taken.
                const size_t index = m_passes.empty() ? 0 : m_passes.back();
                return resolve(literal.list[index % literal.list.size()]);
            }
        }
        return {};
    }

    // A list-valued reference gives its element for the current repeat pass.
    Value pass(Value value) const
    {
        if (value.kind != Value::Kind::List)
            return value;
        // An empty list counts as no value, so the field treats it as if nothing had been given.
        if (value.list.empty())
            return {};
        const size_t index = m_passes.empty() ? 0 : m_passes.back();
        // Same choice as for literal lists, so a reference and a literal list in one repeat stay
        // in step.
        return value.list[index % value.list.size()];
    }

    void visit(const Node& node)
    {
        switch (node.kind) {
            case Node::Kind::Group:
                run(node.children);
                return;
            case Node::Kind::If:
                if (test(node.condition, m_context, m_bindings))
                    visit(node.children[0]);
                else if (node.children.size() > 1)
                    visit(node.children[1]);
                return;
            case Node::Kind::Repeat: {
                // The count is fixed before the first pass, so a body that sets the same name
                // again doesn't change how often it runs.
                const int64_t count = countOf(node, m_bindings);
                for (int64_t pass = 0; pass < count; ++pass) {
                    // A stack rather than a single number, so the outer index is back in force
                    // once an inner repeat ends.
                    m_passes.push_back(static_cast<size_t>(pass));
                    visit(node.children[0]);
                    m_passes.pop_back();
                }
                return;
            }
            case Node::Kind::Field:
                field(node);
                return;
        }
    }

    // Settles the value, writes it by type, then binds what was really written, defaults included,
    // so later conditions see what is in the message.
    void field(const Node& node)
    {
        Value value = resolve(node.value);
        switch (node.type) {
            case FieldType::Str: {
                if (value.kind == Value::Kind::None)
                    value = Value::of(std::string("text"));
                if (value.kind != Value::Kind::Text)
                    throw LayoutError("a string field given no text");
                m_out.addString(value.text);
                break;
            }
            case FieldType::Dbl: {
                // An integer is accepted here, so =3 writes 3.0. The binding becomes Real either
                // way, which means numeric conditions and counts can't use a dbl field.
                const double real = value.kind == Value::Kind::Real ? value.real : static_cast<double>(value.integer);
                m_out.addDouble(real);
                value.kind = Value::Kind::Real;
                value.real = real;
                break;
            }
            case FieldType::Pos: {
                if (value.kind == Value::Kind::None)
                    value = m_context.reference("centre");
                if (value.kind != Value::Kind::Pos)
                    throw LayoutError("a position field given no position");
                m_out.addPosition(value.position);
                break;
            }
            case FieldType::Bytes: {
                // With an argument, filler is written and the field's own value is ignored: a
                // count of 3 gives 01 02 03, and after 255 the sequence goes on with 0.
                if (!node.arg.empty()) {
                    const int64_t count = numberOf(bound(m_bindings, node.arg), node.arg);
                    for (int64_t i = 0; i < count; ++i)
                        m_out.addU8(static_cast<uint8_t>(i + 1));
                } else {
                    if (value.kind != Value::Kind::Text)
                        throw LayoutError("bytes take a hexadecimal text or a count");
                    m_out.addBytes(fromHex(value.text));
                }
                break;
            }
            case FieldType::Mode: {
                // There is no default here: a mode field without a number is an error. The binding
                // keeps the mode number, not the byte that is sent.
                const int mode = static_cast<int>(numberOf(value, "a mode"));
                const auto byte = m_context.modeByte(mode);
                if (!byte)
                    throw LayoutError(fmt::format(
                        "message mode {} has no byte at protocol version {}", mode, m_context.protocolVersion()));
                m_out.addU8(*byte);
                break;
            }
            case FieldType::Record: {
                Value argument;
                if (!node.arg.empty())
                    argument = bound(m_bindings, node.arg);
                // The context appends the record's bytes itself, and what it returns is bound
                // under the field's name. The argument stays empty when the layout names none.
                value = m_context.writeRecord(node.record, value, argument, m_out);
                break;
            }
            default: {
                const IntRange range = rangeOf(node.type);
                if (value.kind == Value::Kind::None)
                    value = Value::of(0);
                const int64_t number = numberOf(value, node.name.empty() ? "a field" : node.name);
                // Signed types compare as signed, unsigned ones as unsigned after ruling out
                // negatives. The split is needed for u64, whose maximum would turn into -1 as an
                // int64_t. So i8 takes -128 to 127, and u8 refuses both -1 and 256.
                const bool fits = range.low < 0 ? number >= range.low && number <= static_cast<int64_t>(range.high)
                                                : number >= 0 && static_cast<uint64_t>(number) <= range.high;
                if (!fits)
                    throw LayoutError(
                        fmt::format("{} does not fit a {}-byte field {}", number, range.bytes, node.name));
                // Lowest byte first: 0x1234 in a u16 goes out as 34 12. Negative numbers keep
                // their two's complement form, so -2 in an i16 is FE FF.
                for (int i = 0; i < range.bytes; ++i)
                    m_out.addU8(static_cast<uint8_t>(static_cast<uint64_t>(number) >> (8 * i)));
                // An item written to an integer field is bound as its bare id; its count is not
                // carried along.
                if (value.kind == Value::Kind::Item)
                    value = Value::of(value.integer);
                break;
            }
        }
        // Bindings are flat: groups and repeats open no scope, so after a repeat the name holds
        // the value of the last pass.
        if (!node.name.empty())
            m_bindings[node.name] = value;
    }

    Context& m_context;
    Bindings& m_bindings;
    ByteWriter m_out;
    // Indexes of the running repeat passes, innermost last; empty outside repeats.
    std::vector<size_t> m_passes;
};

// ---------------------------------------------------------------- reader

class Reader
{
public:
    // modeChoice picks among the modes that share one byte and applies to each mode field of the
    // read. Bindings start empty, so conditions can use just what this read has met.
    Reader(Context& context, ByteReader& in, const size_t modeChoice)
        : m_context(context)
        , m_in(in)
        , m_modeChoice(modeChoice)
    { }

    void run(const Layout& layout, nlohmann::json& out)
    {
        for (const Node& node : layout)
            visit(node, out);
    }

private:
    void visit(const Node& node, nlohmann::json& out)
    {
        switch (node.kind) {
            case Node::Kind::Group:
                // An unnamed group adds its fields to the enclosing object, while a named one gets
                // an object of its own. Names are bound the same way in both cases, so later
                // conditions need no path.
                if (node.name.empty()) {
                    run(node.children, out);
                } else {
                    nlohmann::json inner = nlohmann::json::object();
                    run(node.children, inner);
                    out[node.name] = std::move(inner);
                }
                return;
            case Node::Kind::If:
                if (test(node.condition, m_context, m_bindings))
                    visit(node.children[0], out);
                else if (node.children.size() > 1)
                    visit(node.children[1], out);
                return;
            case Node::Kind::Repeat: {
                const int64_t count = countOf(node, m_bindings);
                // Each pass is taken to need at least one byte, so a count of 200 with 10 bytes
                // left is refused before any list is built.
                if (count > static_cast<int64_t>(m_in.remaining()))
                    throw WireError(fmt::format("a count of {} beyond the {} bytes left", count, m_in.remaining()));
                const Node& body = node.children[0];
                nlohmann::json list = nlohmann::json::array();
                for (int64_t pass = 0; pass < count; ++pass) {
                    // A fresh object for each pass, so equal names in successive passes don't
                    // overwrite one another.
                    nlohmann::json entry = nlohmann::json::object();
                    visit(body, entry);
                    // A named body is unwrapped: n*u16:id gives "id": [5, 7] rather than a list of
                    // one-field objects. The extra Byte entry of a mode field is dropped along
                    // with the wrapper.
                    if (body.kind == Node::Kind::Field && !body.name.empty())
                        list.push_back(entry[body.name]);
                    else if (body.kind == Node::Kind::Group && !body.name.empty())
                        list.push_back(entry[body.name]);
                    else
                        list.push_back(std::move(entry));
                }
                // The key is the body's name, else the count's name with List added, else "list":
                // n*(u8:a u8:b) lands under nList. Unnamed bodies sharing a count name in one
                // object would share a key, and the later list would replace the earlier.
                const std::string key = !body.name.empty() ? body.name
                    : !node.countName.empty()              ? node.countName + "List"
                                                           : "list";
                out[key] = std::move(list);
                return;
            }
            case Node::Kind::Field:
                field(node, out);
                return;
        }
    }

    // Reads one field in two forms: value goes to the bindings for later conditions and counts,
    // and shown goes into the JSON.
    void field(const Node& node, nlohmann::json& out)
    {
        Value value;
        nlohmann::json shown;
        switch (node.type) {
            case FieldType::Str:
                value = Value::of(m_in.getString());
                shown = value.text;
                break;
            case FieldType::Dbl:
                value.kind = Value::Kind::Real;
                value.real = m_in.getDouble();
                shown = value.real;
                break;
            case FieldType::Pos: {
                value = Value::of(m_in.getPosition());
                shown = { value.position.x, value.position.y, value.position.z };
                break;
            }
            case FieldType::Bytes: {
                // Without an argument, the field takes everything that is left, so it belongs at
                // the end of a layout.
                const int64_t count = node.arg.empty() ? static_cast<int64_t>(m_in.remaining())
                                                       : numberOf(bound(m_bindings, node.arg), node.arg);
                value = Value::of(hex(m_in.getBytes(static_cast<size_t>(count))));
                shown = value.text;
                break;
            }
            case FieldType::Mode: {
                const uint8_t byte = m_in.getU8();
                const std::vector<int> modes = m_context.modesOf(byte);
                // Choice 0 accepts an unknown byte and reports mode 255. A higher choice must
                // exist: with a single mode for the byte, choice 1 throws, which tells the caller
                // that the alternatives are used up.
                if (m_modeChoice > 0 && m_modeChoice >= modes.size())
                    throw WireError(fmt::format("byte {} stands for no further mode", byte));
                value = Value::of(modes.empty() ? 255 : modes[m_modeChoice]);
                shown = value.integer;
                // The raw byte is shown beside the mode, so it can still be seen when the mode
                // came out as 255.
                if (!node.name.empty())
                    out[node.name + "Byte"] = byte;
                break;
            }
            case FieldType::Record:
                throw LayoutError("the record " + node.record + " is written only");
            default: {
                const IntRange range = rangeOf(node.type);
                // Puts the bytes together lowest first, mirroring the writer: 34 12 gives 0x1234.
                uint64_t raw = 0;
                for (int i = 0; i < range.bytes; ++i)
                    raw |= uint64_t { m_in.getU8() } << (8 * i);
                int64_t number = static_cast<int64_t>(raw);
                if (range.low < 0) {
                    // Extends the sign: for an i16 the shift is 48, which moves bit 15 to the top,
                    // and shifting back fills with copies of it. Raw 0xFFFE thus becomes -2
                    // instead of 65534.
                    const int shift = 64 - 8 * range.bytes;
                    number = static_cast<int64_t>(raw << shift) >> shift;
                }
                // A field given a value in a read layout is a sub-type byte that must carry it.
                if (node.value.kind == Literal::Kind::Int && node.value.integer != number)
                    throw WireError(fmt::format("{} where {} was due", number, node.value.integer));
                value = Value::of(number);
                // A u64 is shown from the raw bits, because its upper half would look negative as
                // an int64_t. The binding does hold the signed form.
                shown = node.type == FieldType::U64 ? nlohmann::json(raw) : nlohmann::json(number);
                break;
            }
        }
        // An unnamed field is still read and checked; it just leaves no trace in the output or the
        // bindings.
        if (!node.name.empty()) {
            m_bindings[node.name] = value;
            out[node.name] = std::move(shown);
        }
    }

    Context& m_context;
    ByteReader& m_in;
    size_t m_modeChoice;
    // One map for the whole read, so a count read at the top level also serves inside groups and
    // repeats.
    Bindings m_bindings;
};

} // namespace

Layout parse(const std::string_view text, const Grammar& grammar)
{
    // A new set for each call, so a parse that threw midway leaves no names behind for the next
    // one.
    std::set<std::string> expanding;
    return Parser(text, grammar, expanding).parseAll();
}

Expr parseCondition(const std::string_view text)
{
    std::set<std::string> expanding;
    // An empty grammar is enough, because reading a condition looks up neither records nor shared
    // layouts.
    const Grammar none;
    return Parser(text, none, expanding).conditionAll();
}

bool holds(const Expr& condition, const Context& context, const Bindings& bindings)
{
    return test(condition, context, bindings);
}

Value Value::of(const int64_t number)
{
    Value value;
    value.kind = Kind::Int;
    value.integer = number;
    return value;
}

Value Value::of(std::string text)
{
    Value value;
    value.kind = Kind::Text;
    value.text = std::move(text);
    return value;
}

Value Value::of(const Position& position)
{
    Value value;
    value.kind = Kind::Pos;
    value.position = position;
    return value;
}

// The id goes into integer, where numberOf finds it, and the count is kept apart.
Value Value::item(const int64_t id, const int count)
{
    Value value;
    value.kind = Kind::Item;
    value.integer = id;
    value.count = count;
    return value;
}

Bytes write(const Layout& layout, Context& context, Bindings* bindings)
{
    Bindings local;
    // Without a map from the caller, the bindings live for this call alone. With one, names set
    // before a failure stay in it, as nothing is rolled back.
    Writer writer(context, bindings ? *bindings : local);
    writer.run(layout);
    return writer.take();
}

// Advances the caller's reader. Leftover bytes are not an error here, so a caller wanting a full
// match must check what remains, and a retry with another modeChoice has to start from the same
// position again.
nlohmann::json read(const Layout& layout, Context& context, ByteReader& in, const size_t modeChoice)
{
    nlohmann::json out = nlohmann::json::object();
    Reader(context, in, modeChoice).run(layout, out);
    return out;
}

} // namespace gameserver::layout

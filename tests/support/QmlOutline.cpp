#include "QmlOutline.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace QmlOutline {

const Binding *Object::binding(const QString &name) const
{
    for (const Binding &b : bindings) {
        if (b.name == name)
            return &b;
    }
    return nullptr;
}

const Property *Object::property(const QString &name) const
{
    for (const Property &p : properties) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

const Function *Object::function(const QString &name) const
{
    for (const Function &f : functions) {
        if (f.name == name)
            return &f;
    }
    return nullptr;
}

namespace OutlineDetail {

bool startsName(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'$';
}

bool continuesName(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Longest first.
const QStringList &puncts()
{
    static const QStringList all{
        ">>>=", "...", "===", "!==", "**=", "<<=", ">>=", ">>>", "?.", "??", "=>", "==", "!=", "<=",
        ">=",   "&&",  "||",  "++",  "--",  "+=",  "-=",  "*=",  "/=", "%=", "&=", "|=", "^=", "**",
        "<<",   ">>",  "{",   "}",   "(",   ")",   "[",   "]",   ";",  ",",  "<",  ">",  "+",  "-",
        "*",    "/",   "%",   "&",   "|",   "^",   "!",   "~",   "?",  ":",  "=",  ".",  "@"};
    return all;
}

// Whether a slash after this token divides (the token ends a value) rather than starting a
// regular expression.
bool endsValue(const Token &t)
{
    static const QStringList keywords{"return", "typeof", "instanceof", "in",   "of", "new",
                                      "delete", "void",   "throw",      "case", "do", "else"};
    switch (t.kind) {
    case Token::Kind::Name:
        return !keywords.contains(t.text);
    case Token::Kind::Number:
    case Token::Kind::String:
    case Token::Kind::Template:
    case Token::Kind::Regex:
        return true;
    case Token::Kind::Punct:
        return t.text == u")" || t.text == u"]" || t.text == u"}";
    case Token::Kind::End:
        break;
    }
    return false;
}

} // namespace OutlineDetail

QList<Token> tokenize(const QString &source, QStringList *errors)
{
    using namespace OutlineDetail;
    QList<Token> tokens;
    const qsizetype n = source.size();
    qsizetype i = 0;
    int line = 1;
    bool newline = false;
    const auto add = [&](Token::Kind kind, qsizetype begin, qsizetype end, int startLine) {
        Token t;
        t.kind = kind;
        t.text = source.mid(begin, end - begin);
        t.line = startLine;
        t.newlineBefore = newline;
        t.begin = begin;
        t.end = end;
        tokens.append(t);
        newline = false;
    };
    while (i < n) {
        const QChar c = source.at(i);
        if (c == u'\n') {
            ++line;
            newline = true;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && source.at(i + 1) == u'/') {
            while (i < n && source.at(i) != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && source.at(i + 1) == u'*') {
            i += 2;
            while (i + 1 < n && !(source.at(i) == u'*' && source.at(i + 1) == u'/')) {
                if (source.at(i) == u'\n') {
                    ++line;
                    newline = true;
                }
                ++i;
            }
            i += 2;
            continue;
        }
        const qsizetype begin = i;
        const int startLine = line;
        if (startsName(c)) {
            while (i < n && continuesName(source.at(i)))
                ++i;
            add(Token::Kind::Name, begin, i, startLine);
            continue;
        }
        if (c.isDigit() || (c == u'.' && i + 1 < n && source.at(i + 1).isDigit())) {
            while (i < n && (source.at(i).isLetterOrNumber() || source.at(i) == u'.' ||
                             ((source.at(i) == u'+' || source.at(i) == u'-') &&
                              (source.at(i - 1) == u'e' || source.at(i - 1) == u'E'))))
                ++i;
            add(Token::Kind::Number, begin, i, startLine);
            continue;
        }
        if (c == u'"' || c == u'\'') {
            ++i;
            while (i < n && source.at(i) != c) {
                if (source.at(i) == u'\\')
                    ++i;
                else if (source.at(i) == u'\n' && errors)
                    errors->append(QStringLiteral("%1: a string runs past its line").arg(line));
                ++i;
            }
            ++i;
            add(Token::Kind::String, begin, std::min(i, n), startLine);
            continue;
        }
        if (c == u'`') {
            ++i;
            int depth = 0;
            while (i < n && (source.at(i) != u'`' || depth > 0)) {
                const QChar d = source.at(i);
                if (d == u'\\') {
                    i += 2;
                    continue;
                }
                if (d == u'\n')
                    ++line;
                if (d == u'$' && i + 1 < n && source.at(i + 1) == u'{') {
                    ++depth;
                    ++i;
                } else if (d == u'}' && depth > 0) {
                    --depth;
                }
                ++i;
            }
            ++i;
            add(Token::Kind::Template, begin, std::min(i, n), startLine);
            continue;
        }
        if (c == u'/' && (tokens.isEmpty() || !endsValue(tokens.last()))) {
            ++i;
            bool inClass = false;
            while (i < n && source.at(i) != u'\n' && (source.at(i) != u'/' || inClass)) {
                if (source.at(i) == u'\\')
                    ++i;
                else if (source.at(i) == u'[')
                    inClass = true;
                else if (source.at(i) == u']')
                    inClass = false;
                ++i;
            }
            ++i;
            while (i < n && source.at(i).isLetter())
                ++i;
            add(Token::Kind::Regex, begin, std::min(i, n), startLine);
            continue;
        }
        bool matched = false;
        for (const QString &p : puncts()) {
            if (QStringView(source).mid(i, p.size()) == p) {
                i += p.size();
                add(Token::Kind::Punct, begin, i, startLine);
                matched = true;
                break;
            }
        }
        if (!matched) {
            if (errors)
                errors->append(QStringLiteral("%1: unexpected character %2").arg(line).arg(c));
            ++i;
        }
    }
    Token end;
    end.kind = Token::Kind::End;
    end.line = line;
    end.newlineBefore = true;
    end.begin = end.end = n;
    tokens.append(end);
    return tokens;
}

namespace OutlineDetail {

NodePtr make(Node::Kind kind, const QString &text, int line, QList<NodePtr> children = {})
{
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->text = text;
    node->line = line;
    node->children = std::move(children);
    if (!node->children.isEmpty()) {
        node->begin = node->children.first()->begin;
        node->end = node->children.last()->end;
    }
    return node;
}

// The node with its source span set.
NodePtr spanned(const NodePtr &node, qsizetype begin, qsizetype end)
{
    auto copy = std::make_shared<Node>(*node);
    copy->begin = begin;
    copy->end = end;
    return copy;
}

int precedence(const Token &t)
{
    if (t.kind == Token::Kind::Name)
        return t.text == u"instanceof" || t.text == u"in" ? 8 : 0;
    if (t.kind != Token::Kind::Punct)
        return 0;
    static const QHash<QString, int> table{
        {"??", 1},  {"||", 2},  {"&&", 3}, {"|", 4},  {"^", 5},  {"&", 6},  {"==", 7}, {"!=", 7},
        {"===", 7}, {"!==", 7}, {"<", 8},  {">", 8},  {"<=", 8}, {">=", 8}, {"<<", 9}, {">>", 9},
        {">>>", 9}, {"+", 10},  {"-", 10}, {"*", 11}, {"/", 11}, {"%", 11}, {"**", 12}};
    return table.value(t.text, 0);
}

bool isAssignment(const Token &t)
{
    static const QStringList ops{
        "=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "**=", "<<=", ">>=", ">>>="};
    return t.kind == Token::Kind::Punct && ops.contains(t.text);
}

// A recursive-descent reader of JavaScript expressions and the statements of a block, over
// the tokens of one file.
class Reader
{
public:
    Reader(const QList<Token> &tokens, QStringList *errors) : m_tokens(tokens), m_errors(errors) {}

    qsizetype pos = 0;

    [[nodiscard]] const Token &peek(qsizetype ahead = 0) const
    {
        return m_tokens.at(std::min(pos + ahead, m_tokens.size() - 1));
    }
    const Token &next()
    {
        const Token &t = peek();
        if (pos < m_tokens.size() - 1)
            ++pos;
        return t;
    }
    [[nodiscard]] bool is(const char *punct, qsizetype ahead = 0) const
    {
        const Token &t = peek(ahead);
        return t.kind == Token::Kind::Punct && t.text == QLatin1String(punct);
    }
    [[nodiscard]] bool isName(const char *name, qsizetype ahead = 0) const
    {
        const Token &t = peek(ahead);
        return t.kind == Token::Kind::Name && t.text == QLatin1String(name);
    }
    [[nodiscard]] bool atEnd() const { return peek().kind == Token::Kind::End; }
    bool accept(const char *punct)
    {
        if (!is(punct))
            return false;
        next();
        return true;
    }
    void expect(const char *punct)
    {
        if (!accept(punct))
            error(QStringLiteral("expected %1, found %2").arg(QLatin1String(punct), peek().text));
    }
    void error(const QString &what)
    {
        if (m_errors)
            m_errors->append(QStringLiteral("%1: %2").arg(peek().line).arg(what));
    }

    // Skips a bracketed run starting at an opening bracket, nested brackets included.
    void skipBalanced()
    {
        int depth = 0;
        do {
            const Token &t = next();
            if (t.kind == Token::Kind::Punct) {
                if (t.text == u"{" || t.text == u"(" || t.text == u"[")
                    ++depth;
                else if (t.text == u"}" || t.text == u")" || t.text == u"]")
                    --depth;
            }
        } while (depth > 0 && !atEnd());
    }

    NodePtr expression()
    {
        NodePtr left = assignment();
        while (is(",") && m_commaOk) {
            next();
            left = make(Node::Kind::Binary, QStringLiteral(","), left->line, {left, assignment()});
        }
        return left;
    }

    NodePtr assignment()
    {
        NodePtr left = ternary();
        if (isAssignment(peek())) {
            const QString op = next().text;
            return make(Node::Kind::Binary, op, left->line, {left, assignment()});
        }
        return left;
    }

    NodePtr ternary()
    {
        NodePtr condition = binary(1);
        if (!is("?"))
            return condition;
        next();
        NodePtr yes = assignment();
        expect(":");
        NodePtr no = assignment();
        return make(Node::Kind::Ternary, QString(), condition->line, {condition, yes, no});
    }

    NodePtr binary(int least)
    {
        NodePtr left = unary();
        for (;;) {
            const int p = precedence(peek());
            if (p == 0 || p < least)
                return left;
            const QString op = next().text;
            // ** binds to the right, every other operator to the left.
            NodePtr right = binary(op == u"**" ? p : p + 1);
            left = make(Node::Kind::Binary, op, left->line, {left, right});
        }
    }

    NodePtr unary()
    {
        const Token &t = peek();
        static const QStringList prefixPuncts{"!", "-", "+", "~", "++", "--"};
        static const QStringList prefixNames{"typeof", "void", "delete", "await"};
        if ((t.kind == Token::Kind::Punct && prefixPuncts.contains(t.text)) ||
            (t.kind == Token::Kind::Name && prefixNames.contains(t.text))) {
            const Token op = next();
            return make(Node::Kind::Unary, op.text, op.line, {unary()});
        }
        return postfix(primary());
    }

    NodePtr postfix(NodePtr node)
    {
        for (;;) {
            if (is(".") || is("?.")) {
                next();
                if (is("(")) { // a?.(args)
                    node = call(node);
                    continue;
                }
                if (is("[")) {
                    next();
                    NodePtr index = expression();
                    expect("]");
                    node = make(Node::Kind::Index, QString(), node->line, {node, index});
                    continue;
                }
                const Token name = next();
                node = spanned(make(Node::Kind::Member, name.text, name.line, {node}), node->begin,
                               name.end);
            } else if (is("(") && !peek().newlineBefore) {
                node = call(node);
            } else if (is("[") && !peek().newlineBefore) {
                next();
                NodePtr index = expression();
                const qsizetype end = peek().end;
                expect("]");
                node = spanned(make(Node::Kind::Index, QString(), node->line, {node, index}),
                               node->begin, end);
            } else if ((is("++") || is("--")) && !peek().newlineBefore) {
                next();
            } else if (peek().kind == Token::Kind::Template && !peek().newlineBefore) {
                node = make(Node::Kind::Call, QString(), node->line, {node, primary()});
            } else {
                return node;
            }
        }
    }

    NodePtr call(NodePtr callee)
    {
        expect("(");
        QList<NodePtr> parts{callee};
        const bool comma = std::exchange(m_commaOk, false);
        while (!is(")") && !atEnd()) {
            accept("...");
            parts << assignment();
            if (!accept(","))
                break;
        }
        m_commaOk = comma;
        const qsizetype end = peek().end;
        expect(")");
        return spanned(make(Node::Kind::Call, QString(), callee->line, parts), callee->begin, end);
    }

    // An arrow function's body, from just after "=>": a block, or one expression it returns.
    NodePtr arrowBody(int line, const QStringList &parameters)
    {
        std::shared_ptr<Node> body;
        if (is("{")) {
            body = std::const_pointer_cast<Node>(block());
        } else {
            body = std::make_shared<Node>();
            body->kind = Node::Kind::Block;
            body->line = line;
            NodePtr value = assignment();
            body->children << value;
            body->effects << value;
        }
        return function(line, parameters, body);
    }

    static NodePtr function(int line, const QStringList &parameters, NodePtr body)
    {
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::Function;
        node->line = line;
        node->children << body;
        for (const QString &parameter : parameters)
            node->locals.append({parameter, nullptr});
        return node;
    }

    // The names of a parenthesised parameter list, from its opening parenthesis.
    QStringList parameterList()
    {
        QStringList names;
        expect("(");
        while (!is(")") && !atEnd()) {
            if (peek().kind == Token::Kind::Name)
                names << next().text;
            else if (is("{") || is("["))
                skipBalanced();
            else
                next();
            if (accept("="))
                assignment();
            accept(",");
        }
        expect(")");
        return names;
    }

    [[nodiscard]] bool arrowAhead() const
    {
        // ( ... ) =>
        int depth = 0;
        for (qsizetype k = 0;; ++k) {
            const Token &t = peek(k);
            if (t.kind == Token::Kind::End)
                return false;
            if (t.kind != Token::Kind::Punct)
                continue;
            if (t.text == u"(" || t.text == u"[" || t.text == u"{")
                ++depth;
            else if (t.text == u")" || t.text == u"]" || t.text == u"}")
                --depth;
            if (depth == 0)
                return peek(k + 1).kind == Token::Kind::Punct && peek(k + 1).text == u"=>";
        }
    }

    NodePtr primary()
    {
        const Token t = peek();
        switch (t.kind) {
        case Token::Kind::Number:
        case Token::Kind::String:
        case Token::Kind::Regex:
            next();
            return spanned(make(Node::Kind::Literal, t.text, t.line), t.begin, t.end);
        case Token::Kind::Template:
            next();
            return templateNode(t);
        case Token::Kind::Name:
            return namePrimary();
        case Token::Kind::Punct:
            break;
        case Token::Kind::End:
            error(QStringLiteral("an expression ends early"));
            return make(Node::Kind::Literal, QString(), t.line);
        }
        if (t.text == u"(") {
            if (arrowAhead()) {
                const QStringList parameters = parameterList();
                next(); // =>
                return arrowBody(t.line, parameters);
            }
            next();
            const bool comma = std::exchange(m_commaOk, true);
            NodePtr inner = expression();
            m_commaOk = comma;
            const qsizetype end = peek().end;
            expect(")");
            return spanned(inner, t.begin, end);
        }
        if (t.text == u"[") {
            next();
            QList<NodePtr> items;
            const bool comma = std::exchange(m_commaOk, false);
            while (!is("]") && !atEnd()) {
                if (accept(","))
                    continue;
                accept("...");
                items << assignment();
                if (!accept(","))
                    break;
            }
            m_commaOk = comma;
            expect("]");
            return make(Node::Kind::Array, QString(), t.line, items);
        }
        if (t.text == u"{")
            return objectLiteral();
        error(QStringLiteral("unexpected %1").arg(t.text));
        next();
        return make(Node::Kind::Literal, QString(), t.line);
    }

    NodePtr namePrimary()
    {
        const Token t = next();
        static const QStringList literals{"true", "false", "null", "undefined", "this"};
        if (literals.contains(t.text))
            return spanned(make(Node::Kind::Literal, t.text, t.line), t.begin, t.end);
        if (is("=>")) {
            next();
            return arrowBody(t.line, {t.text});
        }
        if (t.text == u"function") {
            if (peek().kind == Token::Kind::Name)
                next();
            const QStringList parameters = is("(") ? parameterList() : QStringList();
            return function(t.line, parameters, is("{") ? block() : NodePtr());
        }
        if (t.text == u"new") {
            NodePtr callee = primary();
            while (is(".")) {
                next();
                callee = make(Node::Kind::Member, next().text, t.line, {callee});
            }
            if (is("("))
                callee = call(callee);
            return make(Node::Kind::New, QString(), t.line, {callee});
        }
        return spanned(make(Node::Kind::Name, t.text, t.line), t.begin, t.end);
    }

    NodePtr objectLiteral()
    {
        const Token open = next();
        QList<NodePtr> values;
        QStringList keys;
        const bool comma = std::exchange(m_commaOk, false);
        while (!is("}") && !atEnd()) {
            if (accept(","))
                continue;
            if (accept("...")) {
                values << assignment();
                keys << QString();
                continue;
            }
            QString key;
            if (is("[")) {
                skipBalanced();
            } else {
                key = next().text;
                if (key.size() >= 2 && (key.startsWith(u'"') || key.startsWith(u'\'')))
                    key = key.mid(1, key.size() - 2);
            }
            if (is("(")) { // a method
                skipBalanced();
                if (is("{"))
                    skipBalanced();
                continue;
            }
            if (accept(":"))
                values << assignment();
            else
                values << make(Node::Kind::Name, key, open.line); // shorthand
            keys << key;
        }
        m_commaOk = comma;
        expect("}");
        NodePtr node = make(Node::Kind::Object, keys.join(u'\n'), open.line, values);
        return node;
    }

    NodePtr templateNode(const Token &t)
    {
        QList<NodePtr> parts;
        const QString &raw = t.text;
        for (qsizetype i = 1; i < raw.size(); ++i) {
            if (raw.at(i) == u'\\') {
                ++i;
                continue;
            }
            if (raw.at(i) != u'$' || i + 1 >= raw.size() || raw.at(i + 1) != u'{')
                continue;
            int depth = 1;
            const qsizetype from = i + 2;
            qsizetype j = from;
            for (; j < raw.size() && depth > 0; ++j) {
                if (raw.at(j) == u'{')
                    ++depth;
                else if (raw.at(j) == u'}')
                    --depth;
            }
            const QString inner = raw.mid(from, j - 1 - from);
            Reader sub(tokenize(inner, m_errors), m_errors);
            parts << spanned(sub.expression(), 0, 0);
            i = j - 1;
        }
        return make(Node::Kind::Template, QString(), t.line, parts);
    }

    // Statements up to the closing brace of a block (the opening one already read), kept as
    // far as a check needs: what is returned and what each local is given.
    void statements(Node &block)
    {
        while (!is("}") && !atEnd())
            statement(block);
    }

    NodePtr block()
    {
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::Block;
        node->line = peek().line;
        expect("{");
        statements(*node);
        expect("}");
        return node;
    }

    void statement(Node &block)
    {
        const qsizetype before = pos;
        statementInner(block);
        if (pos == before)
            next(); // never stall on what the reader does not know
    }

    void statementInner(Node &block)
    {
        const Token &t = peek();
        if (t.kind == Token::Kind::Punct) {
            if (t.text == u";") {
                next();
                return;
            }
            if (t.text == u"{") {
                next();
                statements(block);
                expect("}");
                return;
            }
        }
        if (t.kind == Token::Kind::Name) {
            const QString word = t.text;
            if (word == u"return") {
                next();
                if (!peek().newlineBefore && !is(";") && !is("}"))
                    block.children << expression();
                return;
            }
            if (word == u"const" || word == u"let" || word == u"var") {
                next();
                for (;;) {
                    if (is("{") || is("[")) {
                        skipBalanced();
                        if (accept("="))
                            assignment();
                    } else {
                        const QString name = next().text;
                        NodePtr value = accept("=")
                                            ? assignment()
                                            : make(Node::Kind::Literal, "undefined", t.line);
                        block.locals.append({name, value});
                    }
                    if (!accept(","))
                        break;
                }
                return;
            }
            if (word == u"if") {
                next();
                skipParenthesised();
                statement(block);
                if (isName("else")) {
                    next();
                    statement(block);
                }
                return;
            }
            if (word == u"for" && (isName("const", 2) || isName("let", 2) || isName("var", 2)) &&
                peek(3).kind == Token::Kind::Name && (isName("of", 4) || isName("in", 4))) {
                // for (const x of list): x is an element of the list (a key, for "in").
                next();
                expect("(");
                next();
                const QString name = next().text;
                next();
                const NodePtr list = expression();
                expect(")");
                block.locals.append(
                    {name, make(Node::Kind::Index, QString(), t.line,
                                {list, make(Node::Kind::Literal, QStringLiteral("0"), t.line)})});
                statement(block);
                return;
            }
            if (word == u"for" || word == u"while") {
                next();
                skipParenthesised();
                statement(block);
                return;
            }
            if (word == u"do") {
                next();
                statement(block);
                if (isName("while")) {
                    next();
                    skipParenthesised();
                }
                return;
            }
            if (word == u"switch") {
                next();
                skipParenthesised();
                expect("{");
                while (!is("}") && !atEnd()) {
                    if (isName("case")) {
                        next();
                        expression();
                        expect(":");
                    } else if (isName("default") && is(":", 1)) {
                        next();
                        next();
                    } else {
                        statement(block);
                    }
                }
                expect("}");
                return;
            }
            if (word == u"try") {
                next();
                statement(block);
                if (isName("catch")) {
                    next();
                    if (is("("))
                        skipBalanced();
                    statement(block);
                }
                if (isName("finally")) {
                    next();
                    statement(block);
                }
                return;
            }
            if (word == u"function") {
                next();
                if (peek().kind == Token::Kind::Name)
                    next();
                const QStringList parameters = is("(") ? parameterList() : QStringList();
                block.effects << function(t.line, parameters, is("{") ? this->block() : NodePtr());
                return;
            }
            if (word == u"break" || word == u"continue") {
                next();
                if (peek().kind == Token::Kind::Name && !peek().newlineBefore)
                    next();
                return;
            }
            if (word == u"throw") {
                next();
                expression();
                return;
            }
        }
        NodePtr statement = expression();
        remember(block, statement);
        block.effects << statement;
    }

    // What an expression statement gives a local declared before it: "x = a", "x += a",
    // "x.push(a)". (An assignment to another name sets a property.)
    static void remember(Node &block, const NodePtr &statement)
    {
        const auto declared = [&block](const QString &name) {
            return std::any_of(block.locals.cbegin(), block.locals.cend(),
                               [&name](const auto &local) { return local.first == name; });
        };
        if (statement->kind == Node::Kind::Binary && statement->text.endsWith(u'=') &&
            statement->text != u"==" && statement->text != u"===" && statement->text != u"!=" &&
            statement->text != u"!==" && statement->text != u"<=" && statement->text != u">=" &&
            statement->children.at(0)->kind == Node::Kind::Name &&
            declared(statement->children.at(0)->text)) {
            block.locals.append({statement->children.at(0)->text, statement->children.at(1)});
            return;
        }
        if (statement->kind != Node::Kind::Call)
            return;
        const NodePtr &callee = statement->children.at(0);
        if (callee->kind == Node::Kind::Member &&
            (callee->text == u"push" || callee->text == u"unshift") &&
            callee->children.at(0)->kind == Node::Kind::Name &&
            declared(callee->children.at(0)->text)) {
            for (qsizetype i = 1; i < statement->children.size(); ++i)
                block.locals.append({callee->children.at(0)->text, statement->children.at(i)});
        }
    }

    void skipParenthesised()
    {
        if (is("("))
            skipBalanced();
        else
            error(QStringLiteral("expected ("));
    }

private:
    QList<Token> m_tokens;
    QStringList *m_errors;
    bool m_commaOk = true;
};

[[nodiscard]] bool startsUpper(const QString &name)
{
    return !name.isEmpty() && name.at(0).isUpper();
}

// The QML structure over the same reader.
class QmlReader
{
public:
    QmlReader(const QString &source, File &file)
        : m_source(source), m_tokens(tokenize(source, &file.errors)), m_r(m_tokens, &file.errors),
          m_file(file)
    {
    }

    void read()
    {
        // Imports and pragmas, one per line.
        while (m_r.isName("import") || m_r.isName("pragma")) {
            if (m_r.isName("pragma") && m_r.isName("Singleton", 1))
                m_file.singleton = true;
            m_r.next();
            while (!m_r.atEnd() && !m_r.peek().newlineBefore)
                m_r.next();
        }
        if (m_r.atEnd()) {
            m_r.error(QStringLiteral("no object"));
            return;
        }
        const QString type = qualifiedName();
        object(type, m_r.peek().line, -1, QString());
        if (!m_r.atEnd())
            m_r.error(QStringLiteral("text after the root object"));
    }

private:
    QString qualifiedName()
    {
        QString name = m_r.next().text;
        while (m_r.is(".") && m_r.peek(1).kind == Token::Kind::Name) {
            m_r.next();
            name += u'.' + m_r.next().text;
        }
        return name;
    }

    // Whether an object declaration starts here: Type.Name { (the last part capitalised).
    [[nodiscard]] bool objectAhead() const
    {
        qsizetype k = 0;
        QString last;
        while (m_r.peek(k).kind == Token::Kind::Name) {
            last = m_r.peek(k).text;
            if (m_r.is(".", k + 1)) {
                k += 2;
                continue;
            }
            return startsUpper(last) && m_r.is("{", k + 1);
        }
        return false;
    }

    [[nodiscard]] static bool isHandler(const QString &name)
    {
        const QString last = name.mid(name.lastIndexOf(u'.') + 1);
        return last.size() > 2 && last.startsWith(QLatin1String("on")) && last.at(2).isUpper();
    }

    // The source of the tokens read since from.
    QString sourceSince(qsizetype from) const
    {
        if (m_r.pos <= from)
            return QString();
        const qsizetype begin = m_tokens.at(from).begin;
        const qsizetype end = m_tokens.at(m_r.pos - 1).end;
        return m_source.mid(begin, end - begin).simplified();
    }

    int object(const QString &type, int line, int parent, const QString &parentProperty)
    {
        const int index = int(m_file.objects.size());
        Object o;
        o.type = type;
        o.line = line;
        o.parent = parent;
        o.parentProperty = parentProperty;
        m_file.objects.append(o);
        if (parent >= 0)
            m_file.objects[parent].children.append(index);
        m_r.expect("{");
        members(index, QString());
        m_r.expect("}");
        return index;
    }

    // A value after "name:": an expression, a block, an object or a list of objects.
    void value(int index, const QString &name, int line, NodePtr *node, QString *source)
    {
        if (objectAhead()) {
            const int objectLine = m_r.peek().line;
            object(qualifiedName(), objectLine, index, name);
            return;
        }
        if (m_r.is("[") && m_r.peek(1).kind == Token::Kind::Name) {
            // A list of objects?
            const qsizetype saved = m_r.pos;
            m_r.next();
            if (objectAhead()) {
                while (!m_r.is("]") && !m_r.atEnd()) {
                    if (m_r.accept(","))
                        continue;
                    const int objectLine = m_r.peek().line;
                    object(qualifiedName(), objectLine, index, name);
                }
                m_r.expect("]");
                return;
            }
            m_r.pos = saved;
        }
        const qsizetype from = m_r.pos;
        if (m_r.is("{")) {
            *node = m_r.block();
        } else if (isHandler(name)) {
            // A handler's value is a statement: "onClicked: if (ok) close()".
            auto handler = std::make_shared<Node>();
            handler->kind = Node::Kind::Block;
            handler->line = line;
            m_r.statement(*handler);
            *node = handler;
        } else {
            *node = m_r.expression();
        }
        *source = sourceSince(from);
        // The statement must end here: a line break, a semicolon or the object's end.
        if (!m_r.accept(";") && !m_r.is("}") && !m_r.peek().newlineBefore && !m_r.atEnd()) {
            m_r.error(QStringLiteral("%1: the value of %2 ends unexpectedly at %3")
                          .arg(line)
                          .arg(name, m_r.peek().text));
            while (!m_r.atEnd() && !m_r.peek().newlineBefore && !m_r.is("}"))
                m_r.next();
        }
    }

    void members(int index, const QString &prefix)
    {
        while (!m_r.is("}") && !m_r.atEnd()) {
            const qsizetype before = m_r.pos;
            member(index, prefix);
            if (m_r.pos == before) {
                m_r.error(QStringLiteral("unexpected %1").arg(m_r.peek().text));
                m_r.next();
            }
        }
    }

    void member(int index, const QString &prefix)
    {
        if (m_r.accept(";") || m_r.accept(","))
            return;
        const Token t = m_r.peek();
        if (t.kind != Token::Kind::Name)
            return;
        const QString word = t.text;
        if (word == u"id" && m_r.is(":", 1)) {
            m_r.next();
            m_r.next();
            m_file.objects[index].id = m_r.next().text;
            return;
        }
        bool required = false;
        bool sawModifier = false;
        while ((m_r.isName("readonly") || m_r.isName("required") || m_r.isName("default")) &&
               m_r.peek(1).kind == Token::Kind::Name) {
            required = required || m_r.isName("required");
            sawModifier = true;
            m_r.next();
        }
        if (m_r.isName("property") && m_r.peek(1).kind == Token::Kind::Name) {
            m_r.next();
            declaration(index, required);
            return;
        }
        if (sawModifier) {
            // "required name": a property of the type made required.
            Property p;
            p.name = m_r.next().text;
            p.line = t.line;
            p.required = required;
            m_file.objects[index].properties.append(p);
            return;
        }
        if (word == u"signal") {
            m_r.next();
            m_r.next();
            if (m_r.is("(") && !m_r.peek().newlineBefore)
                m_r.skipBalanced();
            return;
        }
        if (word == u"function" && m_r.peek(1).kind == Token::Kind::Name) {
            m_r.next();
            Function f;
            f.name = m_r.next().text;
            f.line = t.line;
            m_r.expect("(");
            while (!m_r.is(")") && !m_r.atEnd()) {
                const Token &p = m_r.next();
                if (p.kind == Token::Kind::Name)
                    f.parameters << p.text;
                if (m_r.accept(":")) // a type annotation
                    m_r.next();
                if (m_r.accept("=")) // a default
                    m_r.assignment();
                m_r.accept(",");
            }
            m_r.expect(")");
            if (m_r.accept(":")) // the return type
                m_r.next();
            f.body = m_r.block();
            m_file.objects[index].functions.append(f);
            return;
        }
        if (word == u"component" && m_r.peek(1).kind == Token::Kind::Name && m_r.is(":", 2)) {
            m_r.next();
            const QString name = m_r.next().text;
            m_r.next();
            const int line = m_r.peek().line;
            const int inner = object(qualifiedName(), line, index, QStringLiteral("component"));
            m_file.objects[inner].inlineComponent = name;
            return;
        }
        if (word == u"enum" && m_r.peek(1).kind == Token::Kind::Name) {
            m_r.next();
            m_r.next();
            m_r.skipBalanced();
            return;
        }
        if (objectAhead()) {
            const QString type = qualifiedName();
            object(type, t.line, index, prefix);
            return;
        }
        const QString name = qualifiedName();
        if (m_r.isName("on")) { // Behavior on x { }
            m_r.next();
            const QString target = qualifiedName();
            object(name, t.line, index, QStringLiteral("on ") + target);
            return;
        }
        if (m_r.is("{")) { // a group: anchors { fill: parent }
            m_r.next();
            members(index, prefix + name + u'.');
            m_r.expect("}");
            return;
        }
        if (!m_r.accept(":")) {
            m_r.error(QStringLiteral("expected : after %1").arg(name));
            return;
        }
        Binding b;
        b.name = prefix + name;
        b.line = t.line;
        value(index, b.name, t.line, &b.value, &b.source);
        if (b.value)
            m_file.objects[index].bindings.append(b);
    }

    void declaration(int index, bool required)
    {
        Property p;
        p.line = m_r.peek().line;
        p.required = required;
        p.type = qualifiedName();
        if (m_r.is("<")) { // list<Type>
            m_r.next();
            p.type += u'<' + qualifiedName() + u'>';
            m_r.expect(">");
        }
        p.name = m_r.next().text;
        if (m_r.accept(":"))
            value(index, p.name, p.line, &p.value, &p.source);
        m_file.objects[index].properties.append(p);
    }

    const QString &m_source;
    QList<Token> m_tokens;
    Reader m_r;
    File &m_file;
};

} // namespace OutlineDetail

File parse(const QString &path, const QString &source)
{
    File file;
    file.path = path;
    file.component = QFileInfo(path).completeBaseName();
    OutlineDetail::QmlReader reader(source, file);
    reader.read();
    return file;
}

NodePtr parseExpression(const QString &source)
{
    QStringList errors;
    const QList<Token> tokens = tokenize(source, &errors);
    OutlineDetail::Reader reader(tokens, &errors);
    if (reader.is("{"))
        return reader.block();
    return reader.expression();
}

} // namespace QmlOutline

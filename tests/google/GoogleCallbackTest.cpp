/*
 * Checks the two steps that turn the raw bytes of a browser's redirect request into an
 * authorization code. googleCallbackURL judges the whole request against the expected authority
 * and yields a URL or nothing; googleCallbackCode then judges that URL's query against the
 * expected state and yields a code or an error. One table covers each step by itself, and codeFor
 * chains the two for the fuzz tests. Those draw from generators with fixed seeds, so a failing
 * round comes back on the next run.
 */
#include "google/GoogleBrowserAuthorization.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace pallimar;

namespace {

// The Host header has to match this, port included. The default header of head() and many table
// rows spell the same text out, so a change here has to be made there too.
const QString authority = QStringLiteral("127.0.0.1:5555");
// Only letters, digits, '-' and '_', so it stands in a query without percent-encoding and
// toLatin1() loses nothing.
const QString state = QStringLiteral("Zt1_yq-8VbQm3kq0Fh7Yt2wXcPe9LrNs4uJdA6gHiBo");

// Each header line in headers must bring its own CRLF; the last CRLF added here then makes the
// empty line that ends the head.
QByteArray head(const QByteArray& requestLine, const QByteArray& headers = "Host: 127.0.0.1:5555\r\n") {
    return requestLine + "\r\n" + headers + "\r\n";
}

// Built from state at start-up, so it must stay below it; padding in turn measures this line and
// must stay below both.
const QByteArray callbackLine = "GET /oauth2callback?state=" + state.toLatin1() + "&code=4/0Ab HTTP/1.1";

// The name becomes part of the test's name, so it must be unique in the table and made of letters
// and digits.
struct RequestCase {
    const char* name;
    QByteArray request;
    bool accepted;
};

// GoogleTest finds this through the argument's namespace and prints the row's name; without it a
// failure would show the bytes of the struct.
void PrintTo(const RequestCase& c, std::ostream* out) {
    *out << c.name;
}

class CallbackRequest : public testing::TestWithParam<RequestCase> {};

// An accepted row is also passed on to googleCallbackCode, so its request must carry the expected
// state and the code 4/0Ab; a row with another code would fail at the last check.
TEST_P(CallbackRequest, YieldsTheCallbackURLOnlyForAnAcceptableRequest) {
    const std::optional<QUrl> url = googleCallbackURL(GetParam().request, authority);
    ASSERT_EQ(url.has_value(), GetParam().accepted);
    if (url) {
        EXPECT_EQ(url->scheme(), u"http");
        EXPECT_EQ(url->authority(), authority);
        EXPECT_EQ(url->path(), u"/oauth2callback");
        EXPECT_EQ(googleCallbackCode(*url, state), QStringLiteral("4/0Ab"));
    }
}

// Fills a request up to exactly 16384 bytes. The head with an empty X-Pad takes 124 bytes, so this
// is 16260 times 'p'; the row OverTheLimit puts one more 'p' in front and comes to 16385.
const QByteArray padding(16384 - head(callbackLine, "Host: 127.0.0.1:5555\r\nX-Pad: \r\n").size(), 'p');

// Most bad rows differ from a good request in one respect, so a failure points at one rule. Some
// pairs mark a border: repeated spaces between the pieces are fine, but a space inside the target
// makes a fourth piece; a body after the head is ignored as to its content, yet a byte there that
// is not UTF-8 rejects the request. A second Host line is refused even when it repeats the right
// value.
INSTANTIATE_TEST_SUITE_P(
    Table, CallbackRequest,
    testing::Values(
        RequestCase{"HTTP11", head(callbackLine), true},
        RequestCase{"HTTP10", head("GET /oauth2callback?state=" + state.toLatin1() + "&code=4/0Ab HTTP/1.0"),
                    true},
        RequestCase{"RepeatedSpaces",
                    head("GET  /oauth2callback?state=" + state.toLatin1() + "&code=4/0Ab   HTTP/1.1"), true},
        RequestCase{"BodyAfterHead", head(callbackLine) + "code=other\r\n\r\n\x01", true},
        RequestCase{"HostUpperCase", head(callbackLine, "HOST: 127.0.0.1:5555\r\n"), true},
        RequestCase{"HostNoSpace", head(callbackLine, "host:127.0.0.1:5555\r\n"), true},
        RequestCase{"HostTabsAndSpaces", head(callbackLine, "Host:\t 127.0.0.1:5555 \t\r\n"), true},
        RequestCase{"OtherHeaders",
                    head(callbackLine, "User-Agent: x\r\nHost: 127.0.0.1:5555\r\nAccept: */*\r\n"), true},
        RequestCase{"ExactlyTheLimit",
                    head(callbackLine, "Host: 127.0.0.1:5555\r\nX-Pad: " + padding + "\r\n"), true},
        RequestCase{"OverTheLimit", head(callbackLine, "Host: 127.0.0.1:5555\r\nX-Pad: p" + padding + "\r\n"),
                    false},
        RequestCase{"Post", head("POST /oauth2callback?state=" + state.toLatin1() + "&code=4/0Ab HTTP/1.1"),
                    false},
        RequestCase{"LowerCaseMethod",
                    head("get /oauth2callback?state=" + state.toLatin1() + "&code=4/0Ab HTTP/1.1"), false},
        RequestCase{"Http2", head("GET /oauth2callback?state=" + state.toLatin1() + "&code=4/0Ab HTTP/2"),
                    false},
        RequestCase{"LowerCaseVersion",
                    head("GET /oauth2callback?state=" + state.toLatin1() + "&code=4/0Ab http/1.1"), false},
        RequestCase{"NoVersion", head("GET /oauth2callback?state=" + state.toLatin1() + "&code=4/0Ab"),
                    false},
        RequestCase{"FourPieces",
                    head("GET /oauth2callback?state=" + state.toLatin1() + " &code=4/0Ab HTTP/1.1"), false},
        RequestCase{"Favicon", head("GET /favicon.ico HTTP/1.1"), false},
        RequestCase{"PathWithoutQuery", head("GET /oauth2callback HTTP/1.1"), false},
        RequestCase{"LongerPath",
                    head("GET /oauth2callbackx?state=" + state.toLatin1() + "&code=4/0Ab HTTP/1.1"), false},
        RequestCase{"SubPath",
                    head("GET /oauth2callback/?state=" + state.toLatin1() + "&code=4/0Ab HTTP/1.1"), false},
        RequestCase{"AbsoluteForm",
                    head("GET http://127.0.0.1:5555/oauth2callback?state=" + state.toLatin1() +
                         "&code=4/0Ab HTTP/1.1"),
                    false},
        RequestCase{"BadPercentEscape",
                    head("GET /oauth2callback?state=" + state.toLatin1() + "&code=4%zz HTTP/1.1"), false},
        RequestCase{"Caret", head("GET /oauth2callback?state=" + state.toLatin1() + "&code=4^0 HTTP/1.1"),
                    false},
        RequestCase{"RawNonAscii",
                    head("GET /oauth2callback?state=" + state.toLatin1() + "&code=4\xc3\xbc HTTP/1.1"),
                    false},
        RequestCase{"HostLocalhost", head(callbackLine, "Host: localhost:5555\r\n"), false},
        RequestCase{"HostWithoutPort", head(callbackLine, "Host: 127.0.0.1\r\n"), false},
        RequestCase{"HostOtherPort", head(callbackLine, "Host: 127.0.0.1:5556\r\n"), false},
        RequestCase{"NoHost", head(callbackLine, "Accept: */*\r\n"), false},
        RequestCase{"IndentedHost", head(callbackLine, " Host: 127.0.0.1:5555\r\n"), false},
        RequestCase{"SecondHost", head(callbackLine, "Host: 127.0.0.1:5555\r\nHost: 127.0.0.1:5555\r\n"),
                    false},
        RequestCase{"SecondHostOtherCase",
                    head(callbackLine, "Host: 127.0.0.1:5555\r\nhost:evil.example\r\n"), false},
        RequestCase{"BareLineFeeds", callbackLine + "\nHost: 127.0.0.1:5555\n\n", false},
        RequestCase{"HeadNotEnded", callbackLine + "\r\nHost: 127.0.0.1:5555\r\n", false},
        RequestCase{"ByteOrderMark", "\xef\xbb\xbf" + head(callbackLine), false},
        RequestCase{"InvalidUtf8InBody", head(callbackLine) + "\xff", false},
        RequestCase{"CutUtf8Sequence", head(callbackLine) + "\xc3", false},
        RequestCase{"Empty", QByteArray(), false}, RequestCase{"OnlyTheEnd", "\r\n\r\n", false}),
    [](const testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

// Holds only the query, as the rest of the URL is the same in each row; expected is either the
// decoded code or the exact error.
struct CodeCase {
    const char* name;
    QString query; // "<S>" stands for the expected state; "-" for a URL without a query
    GoogleResult<QString> expected;
};

void PrintTo(const CodeCase& c, std::ostream* out) {
    *out << c.name;
}

class CallbackCode : public testing::TestWithParam<CodeCase> {};

// The dash is needed because an empty query still adds the '?': "" gives a URL ending in
// "oauth2callback?", while "-" leaves the question mark out.
TEST_P(CallbackCode, ChecksStateDuplicatesAndErrors) {
    QString text = QStringLiteral("http://127.0.0.1:5555/oauth2callback");
    if (GetParam().query != u"-")
        text += u'?' + QString(GetParam().query).replace(QStringLiteral("<S>"), state);
    // Goes straight to the second step, so queries that the request check would refuse can be
    // tried here as well.
    const GoogleResult<QString> code = googleCallbackCode(QUrl(text), state);
    // A row that expects an error adds to its failure message what came back instead: the code, or
    // the name of the other error.
    if (GetParam().expected)
        EXPECT_EQ(code, GetParam().expected);
    else
        EXPECT_EQ(code, GetParam().expected) << qPrintable(code ? *code : code.error().name());
}

const GoogleResult<QString> invalid = googleFailure(GoogleCalendarError::invalidCallback);
const GoogleResult<QString> denied = googleFailure(GoogleCalendarError::denied);

// The state is judged first: access_denied counts as denied only with the right state, and
// otherwise the callback is invalid. An error parameter outweighs a code beside it, even when it
// is empty or has no value. Parameters are split before they are decoded, so "4%2F0A%26b%3Dc"
// yields "4/0A&b=c" rather than ending at the '&', and '+' is not turned into a space.
INSTANTIATE_TEST_SUITE_P(
    Table, CallbackCode,
    testing::Values(
        CodeCase{"Plain", "state=<S>&code=4/0Ab", QStringLiteral("4/0Ab")},
        CodeCase{"CodeFirstWithScope", "code=4/0Ab&scope=a%20b&state=<S>&authuser=0",
                 QStringLiteral("4/0Ab")},
        CodeCase{"PercentEncodedCode", "state=<S>&code=4%2F0A%26b%3Dc", QStringLiteral("4/0A&b=c")},
        CodeCase{"PlusStaysPlus", "state=<S>&code=4+0", QStringLiteral("4+0")},
        CodeCase{"NoQuery", "-", invalid}, CodeCase{"EmptyQuery", "", invalid},
        CodeCase{"NoState", "code=4/0Ab", invalid}, CodeCase{"WrongState", "state=x&code=4/0Ab", invalid},
        CodeCase{"StateNameCase", "State=<S>&code=4/0Ab", invalid},
        CodeCase{"StateWithoutValue", "state&code=4/0Ab", invalid},
        CodeCase{"DuplicateState", "state=<S>&state=<S>&code=4/0Ab", invalid},
        CodeCase{"DuplicateCode", "state=<S>&code=4/0Ab&code=4/0Ab", invalid},
        CodeCase{"EmptyCode", "state=<S>&code=", invalid},
        CodeCase{"CodeWithoutValue", "state=<S>&code", invalid}, CodeCase{"NoCode", "state=<S>", invalid},
        CodeCase{"AccessDenied", "state=<S>&error=access_denied", denied},
        CodeCase{"AccessDeniedWithCode", "state=<S>&code=4/0Ab&error=access_denied", denied},
        CodeCase{"AccessDeniedWrongState", "state=x&error=access_denied", invalid},
        CodeCase{"AccessDeniedTwice", "state=<S>&error=access_denied&error=access_denied", invalid},
        CodeCase{"OtherError", "state=<S>&code=4/0Ab&error=server_error", invalid},
        CodeCase{"EmptyError", "state=<S>&code=4/0Ab&error=", invalid},
        CodeCase{"ErrorWithoutValue", "state=<S>&code=4/0Ab&error", invalid},
        CodeCase{"CodeNotUtf8", "state=<S>&code=%FF", invalid}),
    [](const testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

// The whole check as the listener runs it: only a request that is right in every part yields a code.
GoogleResult<QString> codeFor(const QByteArray& request) {
    // A refused request and a refused query can both end as invalidCallback, so the fuzz tests
    // look at whether a code came out, not at which step said no.
    const std::optional<QUrl> url = googleCallbackURL(request, authority);
    return url ? googleCallbackCode(*url, state) : googleFailure(GoogleCalendarError::invalidCallback);
}

// Requests assembled from good and bad variants of each part, then possibly cut short: a code comes
// out exactly when every part is good and the head is whole.
TEST(CallbackFuzz, AssembledRequestsSucceedOnlyWhenEveryPartIsGood) {
    // good means that this part alone does not spoil the request; the test expects a code only
    // when all the chosen parts are good.
    struct Part {
        QByteArray text;
        bool good;
    };
    // An empty method leaves the request line with too few pieces, and the tab after GET shows
    // that a tab does not count as a separator.
    const QList<Part> methods = {
        {"GET", true}, {"POST", false}, {"get", false}, {"", false}, {"GET\t", false}};
    // The good targets differ in parameter order and extras but share the code c0de, which the
    // test compares at the end. The target with access_denied counts as bad because it gives an
    // error, though its request is well formed.
    const QList<Part> targets = {
        {"/oauth2callback?state=" + state.toLatin1() + "&code=c0de", true},
        {"/oauth2callback?code=c0de&state=" + state.toLatin1() + "&scope=x", true},
        {"/oauth2callback?state=" + state.toLatin1().chopped(1) + "&code=c0de", false},
        {"/oauth2callback?state=" + state.toLatin1() + "&code=", false},
        {"/oauth2callback?state=" + state.toLatin1() + "&code=c0de&code=c0de", false},
        {"/oauth2callback?state=" + state.toLatin1() + "&error=access_denied", false},
        {"/favicon.ico", false},
        {"/oauth2callback", false}};
    const QList<Part> versions = {{"HTTP/1.1", true}, {"HTTP/1.0", true}, {"HTTP/1.2", false}, {"", false}};
    const QList<Part> hosts = {{"Host: 127.0.0.1:5555", true},
                               {"host:127.0.0.1:5555 ", true},
                               {"Host: localhost:5555", false},
                               {"Host: [::1]:5555", false}};
    // These bring their own CRLF, unlike the host lines, so that the empty variant adds no line at
    // all. An empty line here would end the head before the Host line.
    const QList<Part> others = {{"", true}, {"Accept: */*\r\n", true}, {"X: \xff\r\n", false}};

    QRandomGenerator random(20261216);
    const auto pick = [&random](const QList<Part>& parts) {
        return parts[random.bounded(int(parts.size()))];
    };
    int successes = 0;
    // Good rounds are rare: 1/5 for the method, 1/4 target, 1/2 version, 2/3 other header, 1/6 for
    // exactly one good host line and 3/4 for no cut make 1 in 480, so about 6 in 3000. Fewer
    // rounds or more bad variants could leave none, and the last check would fail.
    for (int round = 0; round < 3000; ++round) {
        const Part method = pick(methods), target = pick(targets), version = pick(versions),
                   other = pick(others);
        QList<Part> hostLines;
        // Draws none, one or two host lines; two good ones are still a bad request, hence the size
        // check in good below.
        for (int count = random.bounded(3); count > 0; --count)
            hostLines.append(pick(hosts));
        QByteArray request = method.text + ' ' + target.text + ' ' + version.text + "\r\n" + other.text;
        for (const Part& host : hostLines)
            request += host.text + "\r\n";
        request += "\r\n";
        // One round in four is cut. bounded() stays below the size, so at least the last byte goes
        // and the empty line that ends the head is never whole.
        const bool cut = random.bounded(4) == 0;
        if (cut)
            request.truncate(random.bounded(int(request.size())));

        const bool good = method.good && target.good && version.good && other.good && hostLines.size() == 1 &&
                          hostLines.first().good && !cut;
        const GoogleResult<QString> code = codeFor(request);
        ASSERT_EQ(code.has_value(), good) << request.toStdString();
        if (code) {
            EXPECT_EQ(*code, u"c0de");
            ++successes;
        }
    }
    EXPECT_GT(successes, 0); // the generator does reach the good combination
}

TEST(CallbackFuzz, RandomBytesNeverYieldACode) {
    // An alphabet heavy in the characters the parser looks at, so the noise reaches deep into it.
    const QByteArray alphabet =
        "GET /oauth2callback?state=&code=HTTP/1.1\r\n\r\nHost: 127.0.0.1:5555%\xc3\xff\t";
    // A good request line followed by noise that happened to hold one right Host line would give a
    // code, so the test rests on how unlikely that is; the fixed seed keeps the outcome the same
    // from run to run.
    QRandomGenerator random(7);
    for (int round = 0; round < 5000; ++round) {
        QByteArray noise;
        for (int length = random.bounded(200); length > 0; --length)
            noise += alphabet[random.bounded(int(alphabet.size()))];
        // Half the time after a real request line, so the Host and query checks see noise too.
        const QByteArray request = round % 2 ? noise : callbackLine + "\r\n" + noise;
        ASSERT_FALSE(codeFor(request).has_value()) << request.toStdString();
    }
}

// Starts from a request known to work, which the first assertion proves; otherwise the failures
// that follow would say nothing about the cut or the changed byte.
TEST(CallbackFuzz, EveryChangeToTheStateAndEveryCutFails) {
    const QByteArray request = head(callbackLine, "Host: 127.0.0.1:5555\r\n");
    ASSERT_TRUE(codeFor(request).has_value());
    // Stops one short of the full size, since the whole request is the one length that succeeds.
    for (qsizetype length = 0; length < request.size(); ++length)
        ASSERT_FALSE(codeFor(request.left(length)).has_value()) << length;

    const qsizetype stateStart = request.indexOf(state.toLatin1());
    QRandomGenerator random(42);
    for (int round = 0; round < 2000; ++round) {
        QByteArray changed = request;
        const qsizetype at = stateStart + random.bounded(int(state.size()));
        char byte;
        // Draws again while the byte equals the one already there, as an unchanged request would
        // yield a code.
        do
            byte = char(random.bounded(256));
        while (byte == changed[at]);
        // Any other byte must fail, also one with a meaning in a URL: '&' or a space ends the
        // value early, and a '%' that forms a valid escape folds three characters into one, so the
        // state comes out too short.
        changed[at] = byte;
        ASSERT_FALSE(codeFor(changed).has_value()) << changed.toStdString();
    }
}

} // namespace

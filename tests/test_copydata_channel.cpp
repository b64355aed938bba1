#include "QtWait.h"
#include "TestSupport.h"

#include "app/CopyDataServer.h"
#include "platform/LocalSocket.h"

#include <QCoreApplication>
#include <QLocalSocket>

#include <atomic>
#include <future>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class Channel : public ::testing::Test {
protected:
    void SetUp() override
    {
        FPath = FDir.File(WindowSocketStem("TForm58", "Tarnix TileSet Viewer") + ".sock");
        FServer = std::make_unique<TCopyDataServer>([this](const TCopyDataStruct& r) {
            FReceived.push_back(TrimToPath(ReceivedText(r)));
            ++FDepth;
            FMaxDepth = std::max(FMaxDepth, FDepth);
            if (FDuringHandler)
                FDuringHandler();
            --FDepth;
        });
        ASSERT_TRUE(FServer->Listen(QString::fromStdString(FPath), true));
    }

    std::future<TSendOutcome> SendAsync(const std::vector<uint8_t>& bytes)
    {
        return std::async(std::launch::async, [path = FPath, bytes] { return SendAndWaitForReply(path, bytes); });
    }
    TSendOutcome Send(const std::vector<uint8_t>& bytes)
    {
        auto result = SendAsync(bytes);
        EXPECT_TRUE(WaitUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return result.get();
    }

    TTempDir FDir;
    std::string FPath;
    std::unique_ptr<TCopyDataServer> FServer;
    std::vector<std::u16string> FReceived;
    std::function<void()> FDuringHandler;
    int FDepth = 0;
    int FMaxDepth = 0;
};

// A client that speaks the wire by hand: connect, send, read the replies one by one.
class TRawClient {
public:
    explicit TRawClient(const std::string& path)
    {
        FFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        Connected = connect(FFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~TRawClient() { Close(); }
    void Close()
    {
        if (FFd >= 0)
            close(FFd);
        FFd = -1;
    }
    // Sends without blocking; the bytes the socket took.
    size_t Send(const std::vector<uint8_t>& bytes)
    {
        const ssize_t n = send(FFd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
    bool Writable() const
    {
        pollfd entry{FFd, POLLOUT, 0};
        return poll(&entry, 1, 0) == 1;
    }
    // The next reply byte, -1 at the end of the connection, -2 if none is there yet.
    int Reply()
    {
        uint8_t byte = 0;
        const ssize_t n = recv(FFd, &byte, 1, MSG_DONTWAIT);
        return n == 1 ? byte : n == 0 ? -1 : -2;
    }
    bool Connected = false;

private:
    int FFd = -1;
};

std::vector<uint8_t> RecordOf(std::u16string_view path)
{
    return EncodeCopyData(MakeCopyData(path));
}

TEST_F(Channel, AcknowledgesAWholeRecordAtOnceAndRepliesAgainOnlyAfterTheHandlerReturned)
{
    TRawClient client(FPath);
    ASSERT_TRUE(client.Connected);
    bool handlerDone = false;
    FDuringHandler = [&] {
        // Acknowledged before the handler runs; the final reply waits for it, nested loop and all.
        EXPECT_EQ(client.Reply(), ReplyAcknowledged);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        EXPECT_EQ(client.Reply(), -2);
        handlerDone = true;
    };
    ASSERT_EQ(client.Send(RecordOf(u"/sets/castle.tnxbak")), RecordOf(u"/sets/castle.tnxbak").size());
    ASSERT_TRUE(WaitUntil([&] { return handlerDone; }));
    ASSERT_TRUE(WaitUntil([&] { return client.Reply() == ReplyHandled; }));
    EXPECT_TRUE(WaitUntil([&] { return client.Reply() == -1; }));
    EXPECT_EQ(FReceived, std::vector<std::u16string>{u"/sets/castle.tnx"});
}

TEST_F(Channel, OneHandlerAtATimeTheOthersInArrivalOrderAndNoneWhoseSenderLeft)
{
    std::vector<std::unique_ptr<TRawClient>> waiting;
    FDuringHandler = [&] {
        if (FReceived.size() != 1)
            return;
        // While the first runs its own loop (as a message box does), more records come; each
        // is acknowledged before the next is sent, so their order is known.
        TRawClient leaving(FPath);
        leaving.Send(RecordOf(u"/sets/left.tnx"));
        EXPECT_TRUE(WaitUntil([&] { return leaving.Reply() == ReplyAcknowledged; }));
        leaving.Close();
        for (const char16_t* path : {u"/sets/b.tnx", u"/sets/c.tnx", u"/sets/d.tnx"}) {
            waiting.push_back(std::make_unique<TRawClient>(FPath));
            waiting.back()->Send(RecordOf(path));
            EXPECT_TRUE(WaitUntil([&] { return waiting.back()->Reply() == ReplyAcknowledged; }));
        }
        EXPECT_EQ(FReceived.size(), 1u) << "a record was handled inside another's handler";
    };
    EXPECT_EQ(Send(RecordOf(u"/sets/a.tnx")), TSendOutcome::Replied);
    for (auto& client : waiting)
        EXPECT_TRUE(WaitUntil([&] { return client->Reply() == ReplyHandled; }));
    EXPECT_EQ(FReceived, (std::vector<std::u16string>{u"/sets/a.tnx", u"/sets/b.tnx", u"/sets/c.tnx", u"/sets/d.tnx"}));
    EXPECT_EQ(FMaxDepth, 1);
}

// However many starts come while a handler's box is up, each is taken and waits with its
// connection: none is told its file was handled before it was, and every one is handled in turn.
TEST_F(Channel, EveryRecordWaitsForItsTurnAndIsRepliedToOnlyOnceHandled)
{
    const int senders = 100;
    std::vector<std::unique_ptr<TRawClient>> clients;
    std::vector<int> acknowledged, handled; // per client, as its replies arrive
    const auto readReplies = [&] {
        for (size_t i = 0; i < clients.size(); ++i)
            for (int reply; (reply = clients[i]->Reply()) >= 0;) {
                acknowledged[i] += reply == ReplyAcknowledged;
                handled[i] += reply == ReplyHandled;
            }
    };
    const auto count = [](const std::vector<int>& replies) { return std::count(replies.begin(), replies.end(), 1); };
    FDuringHandler = [&] {
        if (FReceived.size() != 1)
            return;
        for (int i = 0; i < senders; ++i) {
            clients.push_back(std::make_unique<TRawClient>(FPath));
            acknowledged.push_back(0);
            handled.push_back(0);
            clients.back()->Send(RecordOf(u"/sets/" + std::u16string(1, u'a' + i % 26) + u".tnx"));
        }
        // Every one is taken while the box is up, and none is let go.
        EXPECT_TRUE(WaitUntil([&] {
            readReplies();
            return count(acknowledged) == senders;
        }));
        EXPECT_EQ(count(handled), 0);
    };
    EXPECT_EQ(Send(RecordOf(u"/sets/first.tnx")), TSendOutcome::Replied);
    // Once the first is done the queue drains, and every file is handled in turn.
    EXPECT_TRUE(WaitUntil([&] { return FReceived.size() == size_t(senders) + 1; }));
    std::vector<std::u16string> expected, received(FReceived.begin() + 1, FReceived.end());
    for (int i = 0; i < senders; ++i)
        expected.push_back(u"/sets/" + std::u16string(1, u'a' + i % 26) + u".tnx");
    std::sort(expected.begin(), expected.end());
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, expected);
    EXPECT_TRUE(WaitUntil([&] {
        readReplies();
        return count(handled) == senders;
    }));
    EXPECT_EQ(FMaxDepth, 1);
}

// The orderly end tells every sender whose record was not handled, those still in the
// backlog too, so that none takes over a session that is ending.
TEST_F(Channel, ClosingTellsEverySenderWhoseRecordWasNotHandled)
{
    FServer->Hold(true);
    TRawClient acknowledged(FPath);
    acknowledged.Send(RecordOf(u"/sets/c.tnx"));
    ASSERT_TRUE(WaitUntil([&] { return acknowledged.Reply() == ReplyAcknowledged; }));
    // Connected while no event is handled: still in the backlog when the server closes.
    TRawClient inBacklog(FPath);
    ASSERT_TRUE(inBacklog.Connected);
    inBacklog.Send(RecordOf(u"/sets/d.tnx"));
    FServer->Close();
    EXPECT_TRUE(WaitUntil([&] { return acknowledged.Reply() == ReplyNotHandled; }));
    EXPECT_TRUE(WaitUntil([&] { return inBacklog.Reply() == ReplyNotHandled; }));
    EXPECT_TRUE(FReceived.empty());

    // The sender hears it as its own outcome, before or after the acknowledgement.
    for (const bool acknowledgedFirst : {true, false}) {
        const int listener = ListenAt(FPath, true);
        ASSERT_GE(listener, 0);
        auto outcome = SendAsync(RecordOf(u"/sets/e.tnx"));
        pollfd entry{listener, POLLIN, 0};
        ASSERT_EQ(poll(&entry, 1, 10000), 1);
        const int peer = accept(listener, nullptr, nullptr);
        ASSERT_GE(peer, 0);
        const uint8_t replies[] = {ReplyAcknowledged, ReplyNotHandled};
        ASSERT_EQ(send(peer, acknowledgedFirst ? replies : replies + 1, acknowledgedFirst ? 2 : 1, MSG_NOSIGNAL),
                  acknowledgedFirst ? 2 : 1);
        EXPECT_TRUE(WaitUntil([&] { return outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_EQ(outcome.get(), TSendOutcome::NotHandled);
        close(peer);
        close(listener);
    }
}

TEST_F(Channel, ExactlyOneRecordIsReadFromAConnectionAndNothingAfterIt)
{
    TRawClient client(FPath);
    std::vector<uint8_t> two = RecordOf(u"/sets/one.tnx");
    const auto second = RecordOf(u"/sets/two.tnx");
    two.insert(two.end(), second.begin(), second.end());
    ASSERT_EQ(client.Send(two), two.size());
    // Whatever follows the record stays in the socket's own buffers: the sender is soon held.
    size_t more = 0;
    const std::vector<uint8_t> junk(1 << 16, 'x');
    for (int i = 0; i < 1024; ++i) {
        const size_t n = client.Send(junk);
        if (n == 0 && !WaitUntil([&] { return client.Writable(); }, 300))
            break;
        more += n;
    }
    EXPECT_LT(more, size_t(8) << 20);
    ASSERT_TRUE(WaitUntil([&] { return client.Reply() == ReplyAcknowledged; }));
    ASSERT_TRUE(WaitUntil([&] { return client.Reply() == ReplyHandled; }));
    EXPECT_EQ(FReceived, std::vector<std::u16string>{u"/sets/one.tnx"});
}

TEST_F(Channel, BadOrIncompleteRecordsAreDroppedAndTheServerStaysResponsive)
{
    TCopyDataStruct tooLong;
    tooLong.cbData = MaxCopyDataBytes + 1;
    EXPECT_EQ(Send(EncodeCopyData(tooLong)), TSendOutcome::Dropped);

    // A silent client and a truncated one stay open while a good record gets through.
    QLocalSocket silent;
    silent.connectToServer(QString::fromStdString(FPath));
    ASSERT_TRUE(silent.waitForConnected(5000));
    QLocalSocket truncated;
    truncated.connectToServer(QString::fromStdString(FPath));
    ASSERT_TRUE(truncated.waitForConnected(5000));
    const auto half = EncodeCopyData(MakeCopyData(u"/sets/half.tnx"));
    truncated.write(reinterpret_cast<const char*>(half.data()), static_cast<qint64>(half.size() / 2));
    truncated.flush();

    EXPECT_EQ(Send(EncodeCopyData(MakeCopyData(u"/sets/good.tnx"))), TSendOutcome::Replied);
    truncated.disconnectFromServer();
    WaitUntil([] { return false; }, 200);
    EXPECT_EQ(FReceived, std::vector<std::u16string>{u"/sets/good.tnx"});
}

TEST_F(Channel, NoListenerNoDelivery)
{
    FServer->Close();
    EXPECT_FALSE(std::filesystem::exists(FPath));
    EXPECT_EQ(SendAndWaitForReply(FPath, EncodeCopyData(MakeCopyData(u"a.tnx"))), TSendOutcome::NoListener);
    // A listener that never answers: the sender gives up at its deadline.
    const int silent = ListenAt(FPath, true);
    ASSERT_GE(silent, 0);
    EXPECT_EQ(SendAndWaitForReply(FPath, RecordOf(u"a.tnx"), std::chrono::steady_clock::now() + std::chrono::milliseconds(300)),
              TSendOutcome::NoAcknowledgement);
    close(silent);
    EXPECT_EQ(SendAndWaitForReply("", {}), TSendOutcome::NoListener);
}

TEST_F(Channel, ASocketFileRemovedUnderTheServerIsMadeAgain)
{
    ASSERT_EQ(unlink(FPath.c_str()), 0);
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(FPath); }, 5000));
    EXPECT_EQ(Send(RecordOf(u"/sets/again.tnx")), TSendOutcome::Replied);
}

TEST_F(Channel, AStaleSocketIsReplacedOnlyWhenAskedTo)
{
    FServer->Close();
    // A socket file left behind by a crashed viewer.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, FPath.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(fd);

    TCopyDataServer other([](const TCopyDataStruct&) {});
    EXPECT_FALSE(other.Listen(QString::fromStdString(FPath), false));
    EXPECT_TRUE(other.Listen(QString::fromStdString(FPath), true));
}

TEST(PeerCheck, AnotherUserIsTold)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TTempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const std::string path = dir.File("peer.sock");
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(chmod(path.c_str(), 0777), 0);
    ASSERT_EQ(listen(listener, 4), 0);

    for (const uid_t uid : {getuid(), uid_t(65534)}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (uid != getuid() && (setgid(65534) != 0 || setuid(uid) != 0))
                _exit(2);
            _exit(SendAndWaitForReply(path, {1, 2, 3}) == TSendOutcome::Replied ? 0 : 1);
        }
        const int peer = accept(listener, nullptr, nullptr);
        ASSERT_GE(peer, 0);
        EXPECT_EQ(PeerIsSameUser(peer), uid == getuid()) << uid;
        char buffer[3];
        ASSERT_EQ(recv(peer, buffer, 3, MSG_WAITALL), 3);
        ASSERT_EQ(send(peer, "", 1, 0), 1);
        close(peer);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    close(listener);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

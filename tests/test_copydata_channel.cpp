#include "QtWait.h"
#include "TestSupport.h"

#include "app/CopyDataServer.h"
#include "platform/LocalSocket.h"

#include <QCoreApplication>
#include <QLocalSocket>

#include <atomic>
#include <future>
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
        FPath = WindowSocketPath(FDir.Path().string(), "TForm58", "Tarnix TileSet Viewer");
        ASSERT_FALSE(FPath.empty());
        FServer = std::make_unique<TCopyDataServer>([this](const TCopyDataStruct& r) {
            FReceived.push_back(TrimToPath(ReceivedText(r)));
            if (FDuringHandler)
                FDuringHandler();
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
};

TEST(SocketPath, NamedAfterClassAndTitleWithinTheLimit)
{
    EXPECT_EQ(WindowSocketPath("/run/user/1000", "TForm58", "Tarnix TileSet Viewer"),
              "/run/user/1000/TForm58-Tarnix_TileSet_Viewer.sock");
    EXPECT_EQ(WindowSocketPath("/" + std::string(100, 'a'), "TForm58", "Tarnix TileSet Viewer"), "");
}

TEST_F(Channel, DeliversTheRecordAndRepliesOnlyAfterTheHandlerReturned)
{
    std::atomic<bool> handlerDone{false};
    std::future<TSendOutcome> sending;
    FDuringHandler = [&] {
        // The sender is still waiting while the handler runs, even through a nested loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
        EXPECT_NE(sending.wait_for(std::chrono::milliseconds(100)), std::future_status::ready);
        handlerDone = true;
    };
    sending = SendAsync(EncodeCopyData(MakeCopyData(u"/sets/castle.tnxbak")));
    ASSERT_TRUE(WaitUntil([&] { return sending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(handlerDone);
    EXPECT_EQ(sending.get(), TSendOutcome::Replied);
    EXPECT_EQ(FReceived, std::vector<std::u16string>{u"/sets/castle.tnx"});
}

TEST_F(Channel, BadOrIncompleteRecordsAreDroppedAndTheServerStaysResponsive)
{
    TCopyDataStruct tooLong;
    tooLong.cbData = MaxCopyDataBytes + 1;
    EXPECT_EQ(Send(EncodeCopyData(tooLong)), TSendOutcome::Broken);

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
    ASSERT_TRUE(WaitUntil([&] { return truncated.state() == QLocalSocket::UnconnectedState; }));
    // A record sent after the truncated one went away comes next: the half record never
    // became one.
    EXPECT_EQ(Send(EncodeCopyData(MakeCopyData(u"/sets/next.tnx"))), TSendOutcome::Replied);
    EXPECT_EQ(FReceived, (std::vector<std::u16string>{u"/sets/good.tnx", u"/sets/next.tnx"}));
}

TEST_F(Channel, NoListenerNoDelivery)
{
    FServer->Close();
    EXPECT_FALSE(std::filesystem::exists(FPath));
    EXPECT_EQ(SendAndWaitForReply(FPath, EncodeCopyData(MakeCopyData(u"a.tnx"))), TSendOutcome::NoListener);
    EXPECT_EQ(SendAndWaitForReply("", {}), TSendOutcome::NoListener);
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

#pragma once

// An SMB client and servers on the loopback interface only, for the tests and the benchmark of the
// network browser.
#include "navigator/SmbBrowser.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A TCP socket on a free loopback port: listening and never answering, or closed again so that nothing
// listens there.
class LoopbackPort {
public:
    explicit LoopbackPort(bool listening) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr *>(&address), length);
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length);
        port_ = ntohs(address.sin_port);
        if (listening) {
            ::listen(fd_, 4);
        } else {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~LoopbackPort() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    quint16 Port() const { return port_; }

private:
    int fd_ = -1;
    quint16 port_ = 0;
};

// A client that resolves names from Samba's own hosts list only (none here), so that no name query
// leaves this machine, and gives up after `timeoutMs`. The top level is never listed here: its browse request is a
// broadcast on the machine's networks, whatever the configuration says.
struct LoopbackClient {
    explicit LoopbackClient(quint16 port, int timeoutMs = 700) {
        const QString config = dir.path() + "/smb.conf";
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        file.write("[global]\n"
                   "    name resolve order = lmhosts\n");
        file.close();
        browser = std::make_unique<SmbBrowser>(SmbBrowser::Options{timeoutMs, port, config, {}});
    }
    QTemporaryDir dir;
    std::unique_ptr<SmbBrowser> browser;
};

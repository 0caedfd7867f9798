#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class TAtomicFile;

// The files of one filing, written into the target folder as a whole: the folder holds all of them or,
// after any failure, what it held before. Pictures (new files the pages link to) are written in at once;
// the pages are written beside their targets under temporary names and synced, and renamed in only once
// every one of them is on disk. A set that is not committed whole takes everything back when it goes: the
// pictures are removed, and pages renamed in already get their old text back.
class TProtocolFileSet {
public:
    TProtocolFileSet();
    ~TProtocolFileSet();
    TProtocolFileSet(const TProtocolFileSet &) = delete;
    TProtocolFileSet &operator=(const TProtocolFileSet &) = delete;

    // A new file with the bytes, under a name that must be free.
    bool WriteNew(const QString &path, const QByteArray &bytes);
    // A page's text, renamed in by Commit: a new page when `old` is null, else the text replacing `old`.
    bool Stage(const QString &path, const QByteArray &bytes, const std::optional<QByteArray> &old);
    // A file the filing cannot read: the filing fails, naming it. Always false.
    bool Refuse(const QString &path);
    // Renames every staged page in, in the order staged; false when a rename fails.
    bool Commit();
    // The file whose write or rename failed.
    const QString &FailedPath() const { return failed_; }

private:
    struct StagedPage {
        QString Path;
        std::optional<QByteArray> Old;
        std::unique_ptr<TAtomicFile> File;
        bool Committed = false;
    };
    std::vector<QString> written_;
    std::vector<StagedPage> staged_;
    QString failed_;
    bool committed_ = false;
};

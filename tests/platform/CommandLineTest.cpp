#include "platform/CommandLine.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

// argv of a program started with these argument bytes.
struct Argv
{
    explicit Argv(std::vector<QByteArray> arguments) : bytes(std::move(arguments))
    {
        pointers.push_back(const_cast<char *>("vexaldrin"));
        for (QByteArray &argument : bytes)
            pointers.push_back(argument.data());
        pointers.push_back(nullptr);
    }
    int argc() const { return int(pointers.size()) - 1; }
    char **argv() { return pointers.data(); }
    std::vector<QByteArray> bytes;
    std::vector<char *> pointers;
};

TEST(CommandLine, AFileWhoseNameIsNoUtf8IsReadThroughItsOpenDescriptor)
{
    QTemporaryDir folder;
    // "encuesta<ñ in Windows-1252>.kvt": a name written on another system.
    const QByteArray rawName = QFile::encodeName(folder.path()) + "/encuesta\xf1.kvt";
    {
        FILE *file = std::fopen(rawName.constData(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("contenido", file);
        std::fclose(file);
    }
    // Qt cannot name the file to remove it with its folder.
    const auto removeRaw = qScopeGuard([&rawName] { std::remove(rawName.constData()); });
    const QByteArray missing = QFile::encodeName(folder.path()) + "/falta\xf1.kvt";
    const QByteArray plain = QFile::encodeName(folder.filePath(QString::fromUtf8("año.kvt")));
    Argv command({"-CC-", rawName, missing, plain});

    const QStringList arguments = vexaldrin::ProgramArguments(command.argc(), command.argv());
    ASSERT_EQ(arguments.size(), 4);
    EXPECT_EQ(arguments[0], QStringLiteral("-CC-"));
    EXPECT_EQ(arguments[3], folder.filePath(QString::fromUtf8("año.kvt")));
    // The file is read through the path it was given.
    QFile opened(arguments[1]);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll(), QByteArray("contenido"));
    EXPECT_EQ(vexaldrin::UnspellableArgumentName(arguments[1]),
              folder.path() + QStringLiteral("/encuesta\uFFFD.kvt"));
    // A name no file answers to is decoded as it can be, and names nothing.
    EXPECT_EQ(arguments[2], folder.path() + QStringLiteral("/falta\uFFFD.kvt"));
    for (const int i : {0, 2, 3})
        EXPECT_EQ(vexaldrin::UnspellableArgumentName(arguments[i]), QString()) << i;
}

} // namespace

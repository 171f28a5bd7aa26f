#pragma once
// What the editor benchmarks share: a generated SQL script of a given size and readings of the
// process's resident and peak memory.
#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <map>
#include <string>

namespace benchscript {

// A script of roughly `bytes` bytes with comments, strings, numbers, keywords and some lines of
// Chinese text, written once per size into a temporary folder.
inline QString scriptOfSize(qint64 bytes)
{
    static QTemporaryDir dir;
    static std::map<qint64, QString> made;
    if (auto it = made.find(bytes); it != made.end())
        return it->second;
    const QString path = dir.filePath(QStringLiteral("script_%1.sql").arg(bytes));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray chunk;
    quint32 seed = 12345;
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 8; };
    qint64 written = 0;
    int line = 0;
    while (written < bytes) {
        const quint32 r = next();
        const int n = line++;
        switch (r % 15) {
        case 0: chunk += "-- comment line " + QByteArray::number(n) + " explains the next statement\r\n"; break;
        case 1: chunk += "/* block comment " + QByteArray::number(n) + "\r\n   still inside the comment 'x'\r\n   end of it */\r\n"; break;
        case 2: chunk += "insert into log_table values (" + QByteArray::number(r % 100000) + ", 'it''s a string', 12.5, sysdate);\r\n"; break;
        case 3: chunk += "update emp set sal = sal * 1.1 where deptno = " + QByteArray::number(r % 90) + "; -- raise\r\n"; break;
        case 4: chunk += "  begin dbms_output.put_line('row ' || v_count); end;\r\n"; break;
        case 5:
            if (r % 5 == 0)
                chunk += "-- \xe4\xb8\xad\xe6\x96\x87\xe6\xb3\xa8\xe9\x87\x8b " + QByteArray::number(n) + " select '\xe5\x90\x8d\xe5\xad\x97' from dual;\r\n";
            else
                chunk += "select '" + QByteArray::number(n) + "' as \"Quoted Name\" from dual;\r\n";
            break;
        case 6: chunk += "commit;\r\n"; break;
        case 7: chunk += "\r\n"; break;
        case 8: chunk += "  end loop;\r\n"; break;
        default:
            chunk += "select t.col_" + QByteArray::number(r % 50) + ", t.name, 3 * 12.5e3 from app.table_"
                     + QByteArray::number(r % 300) + " t where t.id = " + QByteArray::number(r % 1000000)
                     + " and t.flag = 'Y';\r\n";
            break;
        }
        if (chunk.size() >= (1 << 20)) {
            file.write(chunk);
            written += chunk.size();
            chunk.clear();
        }
    }
    if (!chunk.isEmpty())
        file.write(chunk);
    file.close();
    made[bytes] = path;
    return path;
}

inline constexpr qint64 MB = 1024 * 1024;

inline qint64 statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size()));
    return 0;
}

// Resets the peak resident size so that the next reading covers only what follows.
inline void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace benchscript

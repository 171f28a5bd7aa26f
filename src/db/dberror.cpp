/*
 * Builds db::Error, keeping the message's UTF-8 bytes for what().
 */
#include "db/dberror.h"

namespace db {

Error::Error(QString message, int code) : m_message(std::move(message)), m_what(m_message.toUtf8()), m_code(code) {}

} // namespace db

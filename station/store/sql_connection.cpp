#include "sql_connection.h"

#include <cmath>

namespace station::store {

SqlValue RealOrNull(double value) {
    if (!std::isfinite(value))
        return SqlNull{};
    return value;
}

bool InTransaction(SqlConnection &db, const std::function<bool()> &work, const char *begin) {
    if (!db.run(begin))
        return false;
    if (work() && db.run("COMMIT"))
        return true;
    db.run("ROLLBACK"); // error() keeps the first failure: a successful run leaves it alone
    return false;
}

} // namespace station::store

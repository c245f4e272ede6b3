#pragma once

#include "talvenet/ordered_map.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace talvenet {

class TransactionBase;

// The user agent's store of live transactions, keyed by class name and Via branch, so one branch
// is present at most once per transaction class.
class TransactionBag
{
public:
    // Replaces an entry with the same key.
    void addTransaction(const std::shared_ptr<TransactionBase> &transaction);
    void removeTransaction(const TransactionBase *transaction);
    std::shared_ptr<TransactionBase> getTransaction(std::string_view className,
                                                    std::string_view id) const;
    // The transactions of exactly that class, in insertion order.
    std::vector<std::shared_ptr<TransactionBase>> getAll(std::string_view className) const;
    // Every transaction in insertion order; the bag is empty afterwards.
    std::vector<std::shared_ptr<TransactionBase>> removeAll();
    std::size_t countTransactions() const { return m_transactions.size(); }

private:
    OrderedMap<std::shared_ptr<TransactionBase>> m_transactions;
};

} // namespace talvenet

#pragma once
// The shop of the user backend, for customer sessions (staff tokens are refused):
//   client/products, client/product_quote      the plans on sale and their price
//   pay, pay/stub_paid, myorder.request.json   orders, settlement on demand and the paid state
//   redeemcode.list.json, .check.json, .used.json   the customer's redeem cards and their use
// and for tests:
//   GET  /__sim/commerce                       stock, settings, orders and cards
//   POST /__sim/commerce {JSON}                stock, settleOnStub, productsShape ("data", "rows" or
//                                              "list"), pay (an order id), grantCards {account, pid, count}
//                                              (the new card numbers in "granted")

#include "http/router.h"

namespace kvsim {

void addCommerceRoutes(Router& router);

}  // namespace kvsim

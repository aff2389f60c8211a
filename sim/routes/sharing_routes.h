#pragma once
// Loans and transfers between customers: POST "user/authto" (lend devices to another account for a
// number of hours, never past the lease), POST "user/authback" (the lender takes them back), POST
// "user/authuserback" (the borrower gives them back) and POST "client/move" (hand devices over for good).

#include "http/router.h"

namespace kvsim {

void addSharingRoutes(Router& router);

}  // namespace kvsim

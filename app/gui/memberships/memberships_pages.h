#pragma once

class PageRegistry;

// Registers the pages of the memberships subsystem: "Memberships", "Membership classes",
// "Customer loyalty rewards" and "Customer prepaid balances".
void registerMembershipsPages(PageRegistry &registry);

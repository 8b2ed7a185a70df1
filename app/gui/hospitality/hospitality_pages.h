#pragma once

class PageRegistry;

// The pages of the hospitality, lodging and production desks: "Tables & kitchen", "Rooms &
// accommodation" and "Production".
void registerHospitalityPages(PageRegistry &registry);

#pragma once

// A name of core outside its namespace.
void Stray();

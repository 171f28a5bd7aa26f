 -- only comments
/* x */ ;
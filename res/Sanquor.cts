<?xml version="1.0" encoding="utf-8"?>
<application id="KVREG">
  <configuration>
    <version>@PROJECT_VERSION@</version>
    <PartnerID>1</PartnerID>
    <UProductID>KVREG</UProductID>
    <TProductID>KVREGTIPS</TProductID>
    <program>Kelvane</program>
    <brand>Velmark</brand>
  </configuration>
</application>

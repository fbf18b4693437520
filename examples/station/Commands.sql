-- The example station's test database: table Commands with its index CmdID, and a few tests.
CREATE TABLE Commands (CmdID TEXT, CommandDetail0 TEXT, CommandDetail1 TEXT, Instructions TEXT);
CREATE INDEX CmdID ON Commands (CmdID);
INSERT INTO Commands VALUES
 ('DMM-DCV-10V', '*RST;*CLS', 'CONF:VOLT:DC 10,0.001;TRIG:SOUR IMM',
  'Connect the DMM HI/LO leads to TP3/TP4. Reading must be 5.00 V +/- 0.05 V.'),
 ('PSU-5V-1A', '*RST;VOLT 5.000;CURR 1.000', 'OUTP ON',
  'Connect PSU output 1 to J2 (red +, black -). Check the green POWER LED lights.'),
 ('SIG-1KHZ-1VPP', '*RST;FUNC SIN;FREQ 1000;VOLT 1.0;VOLT:OFFS 0', 'OUTP ON',
  'Connect generator output to BNC J5. Scope CH1 must show 1 kHz, 1 Vpp sine.'),
 ('DMM-RES-4W', '*RST;*CLS', 'CONF:FRES 1000,0.01;TRIG:SOUR IMM',
  'Use 4-wire Kelvin leads on R12. Reading must be 1000 ohm +/- 1%.'),
 ('PSU-OFF', 'OUTP OFF', 'VOLT 0;CURR 0',
  'Run after every test on the PSU. Disconnect J2 only when the output reads 0 V.'),
 ('SIG-SWEEP-AUDIO', '*RST;FUNC SIN;VOLT 0.5', 'SWE:STAT ON;FREQ:STAR 20;FREQ:STOP 20000;SWE:TIME 5',
  'Connect generator to the amplifier input J1. Watch the output level on the analyser.');
